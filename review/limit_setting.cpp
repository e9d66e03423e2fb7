#include "review/limit_setting.h"

#include "review/resistance_classes.h"

#include <cmath>

namespace {

const QString LIMITS_KEY = QStringLiteral("limits ");
const QString NO_LIMITS = QStringLiteral("none");
const QString ESD_KEY = QStringLiteral("esd");
const QString INSULATION_KEY = QStringLiteral("insulation ");
// Every digit a double holds, so a limit read back is the one set.
constexpr int ALL_DIGITS = 17;

QString number_text(double value) { return QString::number(value, 'g', ALL_DIGITS); }

struct Typed {
    std::optional<double> value;
    QString problem;
};

Typed read_typed(const QString& text, const char* which, const QLocale& locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    bool is_number = false;
    const double value = locale.toDouble(trimmed, &is_number);
    if (!is_number || !std::isfinite(value))
        return {{},
            QStringLiteral("the %1 limit '%2' is not a number of ohms such as 1E4 or 2%3")
                .arg(QLatin1String(which), trimmed, locale.decimalPoint() + QStringLiteral("5E6"))};
    if (value <= 0)
        return {{}, QStringLiteral("the %1 limit '%2' is not above 0 ohms").arg(QLatin1String(which), trimmed)};
    return {value, {}};
}

}

QString setting_source(const LimitSetting& setting)
{
    switch (setting.kind) {
    case LimitSetting::Kind::limits:
        return {};
    case LimitSetting::Kind::esd_classes:
        return QLatin1String(esd_material_classes().source);
    case LimitSetting::Kind::insulation:
        return insulation_at_least(setting.limits.lower.value_or(0)).source;
    }
    return {};
}

bool gives_verdicts(const LimitSetting& setting)
{
    return setting.kind != LimitSetting::Kind::esd_classes && (setting.limits.lower || setting.limits.upper);
}

const ClassPreset* classes_named(const LimitSetting& setting)
{
    return setting.kind == LimitSetting::Kind::esd_classes ? &esd_material_classes() : nullptr;
}

LimitSetting ObjectSettings::of(const QString& description) const
{
    const auto found = by_description.find(description);
    return found == by_description.end() ? others : found->second;
}

QString setting_text(const LimitSetting& setting, const QString& typed_source)
{
    if (const ClassPreset* preset = classes_named(setting))
        return classes_text(*preset);
    if (!gives_verdicts(setting))
        return {};
    const QString preset_source = setting_source(setting);
    const QString source = preset_source.isEmpty() ? typed_source : preset_source;
    const QString limits = limits_text(setting.limits);
    return source.isEmpty() ? limits : QStringLiteral("%1 (%2)").arg(limits, source);
}

QString judgement_heading(bool verdicts, bool classes)
{
    if (verdicts && classes)
        return QStringLiteral("Verdict or Class");
    return classes ? QStringLiteral("Class") : QStringLiteral("Verdict");
}

QString measurement_judgement(const LimitSetting& setting, double ohms)
{
    if (const ClassPreset* preset = classes_named(setting))
        return QLatin1String(preset->classes[class_of(*preset, ohms)].name);
    return gives_verdicts(setting) ? verdict_text(verdict_of(setting.limits, ohms)) : QString();
}

QString stored_setting(const LimitSetting& setting)
{
    switch (setting.kind) {
    case LimitSetting::Kind::limits:
        if (!setting.limits.lower && !setting.limits.upper)
            return LIMITS_KEY + NO_LIMITS;
        return LIMITS_KEY + (setting.limits.lower ? number_text(*setting.limits.lower) : QString())
            + QStringLiteral("..") + (setting.limits.upper ? number_text(*setting.limits.upper) : QString());
    case LimitSetting::Kind::esd_classes:
        return ESD_KEY;
    case LimitSetting::Kind::insulation:
        return INSULATION_KEY + number_text(setting.limits.lower.value_or(0));
    }
    return {};
}

std::optional<LimitSetting> read_stored_setting(QStringView text)
{
    if (text == ESD_KEY)
        return LimitSetting{LimitSetting::Kind::esd_classes, {}};
    if (text.startsWith(LIMITS_KEY)) {
        const QStringView limits = text.sliced(LIMITS_KEY.size());
        if (limits == NO_LIMITS)
            return LimitSetting{};
        const LimitsReading reading = read_limits(limits);
        if (!reading.limits)
            return std::nullopt;
        return LimitSetting{LimitSetting::Kind::limits, *reading.limits};
    }
    if (text.startsWith(INSULATION_KEY)) {
        const LimitsReading reading = read_limits(text.sliced(INSULATION_KEY.size()).toString() + QStringLiteral(".."));
        if (!reading.limits)
            return std::nullopt;
        return LimitSetting{LimitSetting::Kind::insulation, *reading.limits};
    }
    return std::nullopt;
}

LimitsReading read_typed_limits(const QString& lower, const QString& upper, const QLocale& locale)
{
    const Typed low = read_typed(lower, "lower", locale);
    if (!low.problem.isEmpty())
        return {{}, low.problem};
    const Typed high = read_typed(upper, "upper", locale);
    if (!high.problem.isEmpty())
        return {{}, high.problem};
    const Limits limits{low.value, high.value};
    if (QString problem = limits_problem(limits); !problem.isEmpty())
        return {{}, problem};
    return {limits, {}};
}
