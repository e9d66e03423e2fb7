#include "export/sheet_connection.h"

#include <utility>

SheetConnection::SheetConnection(Obtain obtain) : obtain_(std::move(obtain)) {}

Spreadsheet& SheetConnection::reach()
{
    xlApp.reset();
    xlApp = obtain_();
    return *xlApp;
}
