#pragma once
// The spreadsheet application as the export sees it: the few object-model operations it uses,
// always on the active cell of the operator's open sheet. Backends: Excel through COM on Windows,
// LibreOffice Calc through UNO elsewhere (a plugin loaded on first use), and an in-memory sheet
// for tests.

#include "export/spreadsheet_error.h"

#include <QString>
#include <QVariant>

#include <memory>

// The active cell and the sheet's last row and column, all counted from 0: where an export may
// write from the active cell on.
struct SheetRoom {
    int row = 0;
    int column = 0;
    int last_row = 0;
    int last_column = 0;
};

class Spreadsheet {
public:
    virtual ~Spreadsheet() = default;

    // Where the active cell is and how far the sheet reaches. Throws SpreadsheetError when the
    // sheet cannot be written: a protected sheet, or a document open read-only.
    virtual SheetRoom writable_room() = 0;

    // Brings the application's window to view.
    virtual void show() = 0;
    virtual void align_active_cell_left() = 0;
    // Enters the value as typing it would: "1.23E+05" becomes a number, the date and time a date.
    virtual void set_active_value(const QVariant& value) = 0;
    // In the application's character widths (Excel's ColumnWidth units).
    virtual double active_column_width() = 0;
    virtual void set_active_column_width(double characters) = 0;
    // How many character widths `text` takes in the sheet's default cell font: what a column needs
    // to show it rather than "###".
    virtual double characters_for(const QString& text) = 0;
    // Makes the cell `rows` down and `columns` right of the active cell the active one.
    virtual void select_offset(int rows, int columns) = 0;
    // Sends whatever the backend has held back to save round trips, and shows the active cell
    // where the export left it. The export calls it at its end.
    virtual void flush() = 0;
};

// Reaches the running spreadsheet application of this platform. Throws SpreadsheetError.
std::unique_ptr<Spreadsheet> obtain_spreadsheet();
// Drops the connection to the spreadsheet application, so that a call waiting on it returns with an
// error; the next export connects afresh. Safe from any thread.
void drop_spreadsheet_connection();
