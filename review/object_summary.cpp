#include "review/object_summary.h"

#include "review/object_statistics.h"
#include "review/resistance_classes.h"

#include <algorithm>

namespace {

const QString ALL_IN_VIEW = QStringLiteral("All in view");
// Decades of log10 R.
constexpr int SPREAD_DIGITS = 2;

SummaryLine line_of(const QString& name, const ResistanceStatistics& s)
{
    SummaryLine line;
    line.name = name;
    line.count = QString::number(s.count);
    if (s.count == 0)
        return line;
    line.lowest = ohms_text(s.lowest);
    line.highest = ohms_text(s.highest);
    line.geometric_mean = geometric_mean_text(s);
    line.spread = s.log_spread ? QString::number(*s.log_spread, 'f', SPREAD_DIGITS) : QString();
    line.within = QString::number(s.within);
    return line;
}

// "dissipative 2, insulative 1"
QString class_counts_text(const ReviewData& data, const std::vector<std::size_t>& measurements)
{
    const ClassPreset& esd = esd_material_classes();
    const std::vector<std::size_t> counts = class_counts(esd, data, measurements);
    QStringList parts;
    for (std::size_t i = 0; i < counts.size(); ++i)
        if (counts[i] > 0)
            parts << QStringLiteral("%1 %2").arg(QLatin1String(esd.classes[i].name)).arg(counts[i]);
    return parts.join(QStringLiteral(", "));
}

QString voltage_name(std::uint8_t code) { return QStringLiteral("at %1 V").arg(QLatin1String(voltages[code].text)); }

}

std::vector<SummaryLine> summary_lines(
    const ReviewData& data, const TestObjects& objects, const std::vector<bool>& in_view, const SettingOf& setting_of)
{
    std::vector<SummaryLine> lines(1);
    std::vector<std::size_t> all;
    std::size_t all_within = 0;
    for (const TestObject& object : objects.objects) {
        TestObject shown{object.description, {}};
        for (const std::size_t index : object.measurements)
            if (index < in_view.size() && in_view[index])
                shown.measurements.push_back(index);
        if (shown.measurements.empty())
            continue;
        all.insert(all.end(), shown.measurements.begin(), shown.measurements.end());
        const LimitSetting setting = setting_of(object.description);
        const ObjectStatistics statistics = object_statistics(data, shown, setting.limits);
        all_within += statistics.all.within;
        const bool named_classes = setting.kind == LimitSetting::Kind::esd_classes;
        SummaryLine line = line_of(description_or_note(object.description), statistics.all);
        line.description = object.description;
        line.is_object = true;
        if (named_classes)
            line.within = class_counts_text(data, shown.measurements);
        lines.push_back(line);
        for (const VoltageStatistics& voltage : statistics.by_voltage) {
            SummaryLine at = line_of(voltage_name(voltage.voltage_code), voltage.statistics);
            at.description = object.description;
            if (named_classes)
                at.within = class_counts_text(data, voltage.measurements);
            lines.push_back(at);
        }
    }
    lines.front() = line_of(ALL_IN_VIEW, resistance_statistics(data, all, {}));
    if (!all.empty())
        lines.front().within = QString::number(all_within);
    return lines;
}

std::vector<std::size_t> outside_limits(const ReviewData& data, const TestObjects& objects, const SettingOf& setting_of)
{
    std::vector<std::size_t> outside;
    for (const TestObject& object : objects.objects) {
        const Limits limits = setting_of(object.description).limits;
        for (const std::size_t index : object.measurements)
            if (verdict_of(limits, data.measurements[index].measurement.resistance) != Verdict::within)
                outside.push_back(index);
    }
    std::sort(outside.begin(), outside.end());
    return outside;
}
