#include "review/limits.h"

#include "link/data_point.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

const QString RANGE_MARK = QStringLiteral("..");

bool is_positive_number(double value) { return std::isfinite(value) && value > 0; }

// One side of LOW..HIGH: empty when open, otherwise a number read as C reads it, never with the
// locale's decimal comma, which would take "1,5" for 15 or for 1 in some locales and not others.
struct Side {
    std::optional<double> value;
    QString problem;
};
Side read_side(QStringView text, const char* which)
{
    if (text.isEmpty())
        return {};
    const std::string bytes = text.toString().toStdString();
    double value = 0;
    const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
    if (error != std::errc() || end != bytes.data() + bytes.size() || !std::isfinite(value))
        return {{},
            QStringLiteral("the %1 limit '%2' is not a number of ohms such as 1e4 or 2.5e6")
                .arg(QLatin1String(which), text)};
    if (!is_positive_number(value))
        return {{}, QStringLiteral("the %1 limit '%2' is not above 0 ohms").arg(QLatin1String(which), text)};
    return {value, {}};
}

}

QString ohms_text(double ohms) { return QString::fromStdString(resistance_text(ohms)); }

Verdict verdict_of(const Limits& limits, double ohms)
{
    if (limits.lower && ohms < *limits.lower)
        return Verdict::below;
    if (limits.upper && ohms > *limits.upper)
        return Verdict::above;
    return Verdict::within;
}

QString verdict_text(Verdict verdict)
{
    switch (verdict) {
    case Verdict::within:
        return QStringLiteral("within");
    case Verdict::below:
        return QStringLiteral("below");
    case Verdict::above:
        return QStringLiteral("above");
    }
    return {};
}

QString limits_problem(const Limits& limits)
{
    for (const auto& [limit, which] : {std::pair{limits.lower, "lower"}, std::pair{limits.upper, "upper"}})
        if (limit && !is_positive_number(*limit))
            return QStringLiteral("the %1 limit %2 ohms is not above 0 ohms")
                .arg(QLatin1String(which), ohms_text(*limit));
    if (limits.lower && limits.upper && *limits.lower > *limits.upper)
        return QStringLiteral("the lower limit %1 ohms is above the upper limit %2 ohms")
            .arg(ohms_text(*limits.lower), ohms_text(*limits.upper));
    return {};
}

LimitsReading read_limits(QStringView text)
{
    const qsizetype mark = text.indexOf(RANGE_MARK);
    if (mark < 0 || text.indexOf(RANGE_MARK, mark + 1) >= 0)
        return {{},
            QStringLiteral("'%1' is not LOW..HIGH: write the limits in ohms as 1e4..1e11, ..1e9 or 1e6..").arg(text)};
    const QStringView low = text.first(mark);
    const QStringView high = text.sliced(mark + RANGE_MARK.size());
    if (low.isEmpty() && high.isEmpty())
        return {{}, QStringLiteral("'..' names no limit: give a lower limit, an upper limit or both, as 1e4..1e11")};
    const Side lower = read_side(low, "lower");
    if (!lower.problem.isEmpty())
        return {{}, lower.problem};
    const Side upper = read_side(high, "upper");
    if (!upper.problem.isEmpty())
        return {{}, upper.problem};
    const Limits limits{lower.value, upper.value};
    if (QString problem = limits_problem(limits); !problem.isEmpty())
        return {{}, problem};
    return {limits, {}};
}

QString limits_text(const Limits& limits)
{
    if (limits.lower && limits.upper)
        return QStringLiteral("%1 to %2 \u03A9").arg(ohms_text(*limits.lower), ohms_text(*limits.upper));
    if (limits.lower)
        return QStringLiteral("at least %1 \u03A9").arg(ohms_text(*limits.lower));
    if (limits.upper)
        return QStringLiteral("at most %1 \u03A9").arg(ohms_text(*limits.upper));
    return QStringLiteral("no limits");
}
