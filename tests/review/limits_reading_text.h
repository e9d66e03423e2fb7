#pragma once
// A limits reading as the review tests compare it.

#include "review/limits.h"
#include "link/data_point.h"

#include <optional>
#include <string>

// "1.00E+04..1.00E+11", "open..1.00E+09", or the reason the text was refused.
inline std::string reading_of(const LimitsReading& reading)
{
    if (!reading.limits)
        return reading.problem.toStdString();
    const auto side
        = [](const std::optional<double>& limit) { return limit ? resistance_text(*limit) : std::string("open"); };
    return side(reading.limits->lower) + ".." + side(reading.limits->upper);
}
