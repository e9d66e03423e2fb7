#pragma once
// Plausible measurements of an insulation test, for the emulated meter's memory and streaming.

#include "link/data_point.h"

#include <QDateTime>

#include <cstddef>
#include <vector>

// Measurement number `index` of a test: resistance from 1.0E+05 to 5.0E+11 ohm, period 15, 30,
// 60 or 600 s, voltage code 5, 6 or 7; all vary with the index and repeat only after many.
Measurement insulation_test_measurement(std::size_t index, const QDateTime& taken_at);

// `count` measurements one minute apart, the first taken at `first`.
std::vector<Measurement> insulation_test_measurements(std::size_t count, const QDateTime& first);
