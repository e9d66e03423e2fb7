#include "emulator/sample_measurements.h"

#include <array>
#include <cstdint>

namespace {
constexpr std::array<int, 4> PERIODS{15, 30, 60, 600};
constexpr std::array<std::uint8_t, 3> VOLTAGE_CODES{5, 6, 7};
constexpr int LOWEST_DECADE = 5;    // 1.0E+05 ohm
constexpr int DECADES = 7;          // up to the 1E+11 decade
constexpr int TOP_DECADE_MAX = 50;  // 5.0E+11 ohm, in tenths of the decade's unit
constexpr qint64 MINUTE = 60;

// Two significant digits, m.m x 10^e ohm, kept as whole ohms so the record holds it exactly.
double resistance_for(std::size_t index)
{
    const int decade = LOWEST_DECADE + static_cast<int>(index % DECADES);
    int tenths = 10 + static_cast<int>((index * 13) % 90);  // 1.0 .. 9.9
    if (decade == LOWEST_DECADE + DECADES - 1 && tenths > TOP_DECADE_MAX)
        tenths = TOP_DECADE_MAX;
    double ohms = tenths;
    for (int i = 1; i < decade; ++i)
        ohms *= 10;
    return ohms;
}
}

Measurement insulation_test_measurement(std::size_t index, const QDateTime& taken_at)
{
    Measurement m;
    m.date_time = DateTime::from_qt(taken_at);
    m.resistance = resistance_for(index);
    m.period = PERIODS[index % PERIODS.size()];
    m.voltage_code = VOLTAGE_CODES[index % VOLTAGE_CODES.size()];
    return m;
}

std::vector<Measurement> insulation_test_measurements(std::size_t count, const QDateTime& first)
{
    std::vector<Measurement> measurements;
    measurements.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        measurements.push_back(insulation_test_measurement(i, first.addSecs(MINUTE * static_cast<qint64>(i))));
    return measurements;
}
