#include "review/object_statistics.h"

#include "link/data_point.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {
const QString INCLUDES_SHORT = QStringLiteral("includes a short");
const QString PASS = QStringLiteral("pass");
const QString FAIL = QStringLiteral("fail");
}

ResistanceStatistics resistance_statistics(
    const ReviewData& data, const std::vector<std::size_t>& measurements, const Limits& limits)
{
    ResistanceStatistics s;
    if (measurements.empty())
        return s;
    s.count = measurements.size();
    s.lowest = data.measurements[measurements.front()].measurement.resistance;
    s.highest = s.lowest;
    double log_sum = 0;
    for (const std::size_t index : measurements) {
        const double ohms = data.measurements[index].measurement.resistance;
        s.lowest = std::min(s.lowest, ohms);
        s.highest = std::max(s.highest, ohms);
        if (ohms == 0)
            s.includes_short = true;
        else
            log_sum += std::log10(ohms);
        if (verdict_of(limits, ohms) == Verdict::within)
            ++s.within;
    }
    if (s.includes_short)
        return s;
    const double log_mean = log_sum / static_cast<double>(s.count);
    s.geometric_mean = std::pow(10.0, log_mean);
    if (s.count < 2)
        return s;
    double squares = 0;
    for (const std::size_t index : measurements) {
        const double deviation = std::log10(data.measurements[index].measurement.resistance) - log_mean;
        squares += deviation * deviation;
    }
    s.log_spread = std::sqrt(squares / static_cast<double>(s.count - 1));
    return s;
}

ObjectStatistics object_statistics(const ReviewData& data, const TestObject& object, const Limits& limits)
{
    ObjectStatistics result{resistance_statistics(data, object.measurements, limits), {}};
    std::array<std::vector<std::size_t>, voltages.size()> by_code;
    for (const std::size_t index : object.measurements)
        by_code[data.measurements[index].measurement.voltage_code].push_back(index);
    if (std::count_if(by_code.begin(), by_code.end(), [](const auto& v) { return !v.empty(); }) < 2)
        return result;
    // The voltage table runs from the lowest voltage up.
    for (std::size_t code = 0; code < by_code.size(); ++code)
        if (!by_code[code].empty())
            result.by_voltage.push_back({static_cast<std::uint8_t>(code),
                resistance_statistics(data, by_code[code], limits), std::move(by_code[code])});
    return result;
}

QString pass_or_fail(const ResistanceStatistics& statistics) { return statistics.passes() ? PASS : FAIL; }

QString geometric_mean_text(const ResistanceStatistics& statistics)
{
    if (statistics.includes_short)
        return INCLUDES_SHORT;
    return statistics.geometric_mean ? ohms_text(*statistics.geometric_mean) : QString();
}
