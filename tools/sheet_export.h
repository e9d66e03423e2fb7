#pragma once
// meterctl download --sheet: the downloaded measurements into the running spreadsheet at its
// active cell, exactly as the window's "Copy to Excel" writes its rows with streaming off.

#include "link/column_layout.h"
#include "link/data_point.h"

#include <string>
#include <vector>

// Writes the measurements in the order given. Empty when done, else why not (no spreadsheet could
// be reached, or a write failed part-way; the cells written before stay).
std::string write_to_sheet(const std::vector<Measurement>& measurements, const ColumnLayout& layout);
