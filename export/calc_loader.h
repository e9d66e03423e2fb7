#pragma once
// LibreOffice Calc is reached through a plugin of ours, loaded on the first export that needs it,
// so that the program and meterctl start and work where LibreOffice is not installed.

#include "export/spreadsheet.h"

#include <QStringList>

// The plugin's entry point: the spreadsheet of the user's own running office when `uno_connection`
// is null, else of the office at that UNO connection string. Throws SpreadsheetError; the caller
// owns the result.
using OpenCalcSpreadsheet = Spreadsheet* (*)(const char* uno_connection);

// Loads the plugin from the first of `folders` that holds it. Throws SpreadsheetError, saying that
// LibreOffice Calc is needed, when none holds it or it cannot be loaded.
OpenCalcSpreadsheet load_calc_plugin(const QStringList& folders);

// The spreadsheet the plugin opens through `open`, at the office named by TESMAR_OFFICE when set.
std::unique_ptr<Spreadsheet> open_calc_spreadsheet(OpenCalcSpreadsheet open);
