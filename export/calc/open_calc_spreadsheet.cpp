// The plugin's one entry point, looked up by name by the program and meterctl.

#include "export/calc/calc_connection.h"
#include "export/calc/calc_spreadsheet.h"

#include <string>

// A null connection reaches the user's running office; otherwise a UNO connection string such as
// "socket,host=127.0.0.1,port=2002;urp". Throws SpreadsheetError; the caller owns the result.
extern "C" Spreadsheet* tesmar_open_calc_spreadsheet(const char* uno_connection)
{
    const auto desktop = reach_office_desktop(uno_connection ? std::string(uno_connection) : std::string());
    return new CalcSpreadsheet(find_spreadsheet_document(desktop));
}
