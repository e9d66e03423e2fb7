#include "review/resistance_classes.h"

#include <array>
#include <limits>

namespace {

constexpr double CONDUCTIVE_BELOW = 1e4;
constexpr double DISSIPATIVE_BELOW = 1e11;

constexpr std::array<ResistanceClass, 3> ESD_CLASSES{{
    {"conductive", CONDUCTIVE_BELOW},
    {"dissipative", DISSIPATIVE_BELOW},
    {"insulative", std::numeric_limits<double>::infinity()},
}};

const ClassPreset ESD_MATERIAL_CLASSES{"esd", "ANSI/ESD S541", ESD_CLASSES};

const QString INSULATION_SOURCE
    = QStringLiteral("the least insulation resistance the equipment's standard or maker sets");

}

const ClassPreset& esd_material_classes() { return ESD_MATERIAL_CLASSES; }

std::size_t class_of(const ClassPreset& preset, double ohms)
{
    std::size_t index = 0;
    while (index + 1 < preset.classes.size() && ohms >= preset.classes[index].below)
        ++index;
    return index;
}

std::vector<std::size_t> class_counts(
    const ClassPreset& preset, const ReviewData& data, const std::vector<std::size_t>& measurements)
{
    std::vector<std::size_t> counts(preset.classes.size(), 0);
    for (const std::size_t index : measurements)
        ++counts[class_of(preset, data.measurements[index].measurement.resistance)];
    return counts;
}

QString classes_of_text(const ClassPreset& preset, const ReviewData& data, const std::vector<std::size_t>& measurements)
{
    const std::vector<std::size_t> counts = class_counts(preset, data, measurements);
    QStringList present;
    QString only;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] == 0)
            continue;
        only = QLatin1String(preset.classes[i].name);
        present << QStringLiteral("%1 %2").arg(only).arg(counts[i]);
    }
    return present.size() == 1 ? only : QStringLiteral("mixed (%1)").arg(present.join(QStringLiteral(", ")));
}

QString classes_text(const ClassPreset& preset)
{
    QStringList parts;
    for (std::size_t i = 0; i < preset.classes.size(); ++i) {
        const ResistanceClass& c = preset.classes[i];
        const QString name = QLatin1String(c.name);
        const bool last = i + 1 == preset.classes.size();
        if (i == 0)
            parts << QStringLiteral("%1 below %2 ohms").arg(name, ohms_text(c.below));
        else if (last)
            parts << QStringLiteral("%1 from %2 ohms").arg(name, ohms_text(preset.classes[i - 1].below));
        else
            parts << QStringLiteral("%1 from %2 to below %3 ohms")
                         .arg(name, ohms_text(preset.classes[i - 1].below), ohms_text(c.below));
    }
    return parts.join(QStringLiteral(", ")) + QStringLiteral(" (%1)").arg(QLatin1String(preset.source));
}

LimitPreset insulation_at_least(double ohms)
{
    const Limits limits{ohms, {}};
    return {limits, limits_text(limits), INSULATION_SOURCE};
}
