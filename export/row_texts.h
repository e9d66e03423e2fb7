#pragma once
// A measurement's four texts as the table shows them, which are also what "Copy to Excel" (and
// meterctl download --sheet) writes to the spreadsheet.

#include <QString>

#include <array>

struct MeasurementTexts;

// One table row, in column order: date and time, resistance, period, voltage.
using RowTexts = std::array<QString, 4>;

RowTexts row_texts(const MeasurementTexts& texts);
