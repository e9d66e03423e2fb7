#pragma once
// The spreadsheet export: writes records at the application's active cell, one record per row
// (vertical fill) or per column (horizontal fill), and leaves the cell where the next record
// starts active, so that successive exports continue one another. Nothing is written unless every
// record fits on the sheet. The window runs exports on a thread of their own (export_queue.h),
// one at a time, each with the switch values as they stood when it was asked for.

#include "export/row_texts.h"
#include "export/sheet_connection.h"
#include "link/column_layout.h"

#include <vector>

class transfer {
public:
    // Writes the rows, each as the table shows it, into the application `connection` reaches
    // afresh, with the values `layout` leaves on. Throws SpreadsheetError: before anything is
    // written when the rows do not fit; after a failure part-way, the cells written stay.
    transfer(SheetConnection& connection, const std::vector<RowTexts>& rows, const ColumnLayout& layout);
};

// Minimum column widths, in the application's character widths: the date-and-time column (and
// every record's column in horizontal fill) and the resistance column.
inline constexpr double DATE_TIME_COLUMN_WIDTH = 14.0;
inline constexpr double RESISTANCE_COLUMN_WIDTH = 8.0;
