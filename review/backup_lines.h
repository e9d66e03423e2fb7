#pragma once
// The two kinds of line a backup file holds besides descriptions, read from their bytes: a
// measurement line ("2023-09-14 10:15:00,1.23E+05,10,100,") and the "Recorded on: " line of a
// header block. Pure functions on one line without its line end.

#include "link/data_point.h"

#include <optional>
#include <string_view>

// The measurement when every field parses and is in range: a real calendar date and time, a finite
// resistance of at least 0 Ω, a period of 0 to 65535 s and a voltage text of the voltage table.
// Each field is followed by a comma, the last one too, so a line cut short is never taken for one.
std::optional<Measurement> parse_measurement_line(std::string_view line);

// "2026-12-01 10:15:00" out of "Recorded on: 2026-12-01 10:15:00", when the time is a real one.
std::optional<std::string_view> recorded_on_time(std::string_view line);
