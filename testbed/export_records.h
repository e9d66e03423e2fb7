#pragma once
// Records as the window hands them to the export, for the tests that run it against a spreadsheet
// program.

#include "export/row_texts.h"

#include <vector>

// Two records as the table holds them: date and time, resistance, period, voltage.
inline const std::vector<RowTexts> TWO_RECORDS{
    {"2026-03-14 09:26:53", "1.23E+05", "60", "100"},
    {"2026-03-14 09:27:10", "4.56E-01", "15", "0.0001"},
};
