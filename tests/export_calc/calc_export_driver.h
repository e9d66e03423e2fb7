#pragma once
// Drives the Calc plugin as the program does: loaded by path, opened on a connection, then the
// export's calls for whole records in the order the export makes them.

#include "export/spreadsheet.h"

#include <QVariantList>

#include <memory>
#include <string>

std::unique_ptr<Spreadsheet> open_calc_spreadsheet(const std::string& connection);

struct Layout {
    bool vertical = true;
    bool date_time = true;
    bool period = true;
    bool voltage = true;
};

// values: four per record (date and time, resistance, period, voltage).
void export_records(Spreadsheet& sheet, const QVariantList& values, const Layout& layout);
