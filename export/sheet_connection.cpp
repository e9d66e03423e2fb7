#include "export/sheet_connection.h"

#include "export/answering_sheet.h"

#include <utility>

SheetConnection::SheetConnection(Obtain obtain) : obtain_(std::move(obtain)) {}

Spreadsheet& SheetConnection::reach()
{
    xlApp.reset();
    xlApp = std::make_unique<AnsweringSheet>(obtain_());
    spreadsheet_answered();
    return *xlApp;
}
