#pragma once
// Statistics of a test object's measurements. Resistances span decades, so the mean is the
// geometric one and the spread is that of log10 R: the arithmetic mean of 1 kΩ and 1 TΩ says
// nothing. A short (0 Ω) and the meter's largest readings take part as what they are: with a
// short among them, the geometric mean and the spread are no numbers, and say so.

#include "review/limits.h"
#include "review/test_objects.h"
#include "backup/backup_reading.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct ResistanceStatistics {
    std::size_t count = 0;
    double lowest = 0;  // ohms
    double highest = 0;
    bool includes_short = false;
    std::optional<double> geometric_mean;  // none with a short, or with no measurement
    // The sample standard deviation of log10 R, in decades; none with a short or with fewer than
    // two measurements.
    std::optional<double> log_spread;
    std::size_t within = 0;  // of the limits; every one when both are open

    bool passes() const { return within == count; }
};

ResistanceStatistics resistance_statistics(
    const ReviewData& data, const std::vector<std::size_t>& measurements, const Limits& limits);

struct VoltageStatistics {
    std::uint8_t voltage_code = 0;
    ResistanceStatistics statistics;
    std::vector<std::size_t> measurements;  // the object's at this voltage, indexes into ReviewData::measurements
};

struct ObjectStatistics {
    ResistanceStatistics all;
    // Only for an object measured at more than one voltage, lowest voltage first.
    std::vector<VoltageStatistics> by_voltage;
};

ObjectStatistics object_statistics(const ReviewData& data, const TestObject& object, const Limits& limits);

// The verdict on a whole object: "pass" when every measurement is within the limits, else "fail".
QString pass_or_fail(const ResistanceStatistics& statistics);

// "1.23E+05", or "includes a short" where a short leaves the geometric mean no number.
QString geometric_mean_text(const ResistanceStatistics& statistics);
