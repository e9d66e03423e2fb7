#pragma once
// Drives the Calc plugin as the program does: loaded by path and opened on a connection for a
// direct look at the sheet, or reached by the real export through TESMAR_OFFICE. An empty
// connection is the user's own office.

#include "export/spreadsheet.h"

#include <QVariantList>

#include <memory>
#include <string>

std::unique_ptr<Spreadsheet> open_calc_spreadsheet(const std::string& connection);
// The plugin's own drop of its connection.
void drop_calc_connection();

struct Layout {
    bool vertical = true;
    bool date_time = true;
    bool period = true;
    bool voltage = true;
};

// The program's own export of every record in `values` (four per record: date and time,
// resistance, period, voltage) into the office at `connection`, with the window's switches.
void export_records(const std::string& connection, const QVariantList& values, const Layout& layout);
