#pragma once
// Drives the Calc plugin as the program does: loaded by path and opened on a connection for a
// direct look at the sheet, or reached by the real export through TESMAR_OFFICE. An empty
// connection is the user's own office.

#include "export/row_texts.h"
#include "export/spreadsheet.h"
#include "link/column_layout.h"

#include <memory>
#include <string>
#include <vector>

std::unique_ptr<Spreadsheet> open_calc_spreadsheet(const std::string& connection);
// The plugin's own drop of its connection.
void drop_calc_connection();

// The program's own export of the rows into the office at `connection`, with the window's switches.
void export_records(const std::string& connection, const std::vector<RowTexts>& rows, const ColumnLayout& layout);
