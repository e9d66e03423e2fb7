#pragma once
// meterctl download --sheet: the downloaded measurements into the running spreadsheet at its
// active cell, exactly as the window's "Copy to Excel" writes its rows with streaming off.

#include "export/switch_values.h"
#include "link/data_point.h"

#include <QString>

#include <string>
#include <vector>

// The layout of the export: the fill direction and which values besides the resistance are
// written. All on and vertical fill unless told otherwise, as the window starts.
struct SheetLayout {
    QString fill = FILL_VERTICAL;
    bool date_time = true;
    bool period = true;
    bool voltage = true;

    bool operator==(const SheetLayout&) const = default;
};

// Writes the measurements in the order given. Empty when done, else why not (no spreadsheet could
// be reached, or a write failed part-way; the cells written before stay).
std::string write_to_sheet(const std::vector<Measurement>& measurements, const SheetLayout& layout);
