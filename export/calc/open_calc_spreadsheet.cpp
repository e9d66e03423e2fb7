// The plugin's entry points, looked up by name by the program and meterctl.

#include "export/calc/calc_connection.h"
#include "export/calc/calc_spreadsheet.h"

#include <string>

// A null connection reaches the user's running office; otherwise a UNO connection string such as
// "socket,host=127.0.0.1,port=2002;urp". Throws SpreadsheetError; the caller owns the result.
extern "C" Spreadsheet* tesmar_open_calc_spreadsheet(const char* uno_connection)
{
    return new CalcSpreadsheet(
        reach_spreadsheet_document(uno_connection ? std::string(uno_connection) : std::string()));
}

// From another thread, when the office has not answered in time: the export waiting on it fails,
// and the next one connects afresh.
extern "C" void tesmar_drop_calc_connection() { drop_office_connection(); }
