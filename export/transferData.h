#pragma once
// The spreadsheet export: writes records at the application's active cell, one record per row
// (vertical fill) or per column (horizontal fill), and leaves the cell where the next record
// starts active, so that successive exports continue one another. Nothing is written unless every
// record fits on the sheet. The window runs exports on a thread of their own (export_queue.h),
// one at a time, each with the switch values as they stood when it was asked for.

#include "export/sheet_connection.h"

#include <QString>
#include <QVariantList>

class transfer {
public:
    // Writes into the application `connection` reaches afresh. values: four per record
    // (date-and-time text, resistance text, period, voltage); the first record_count records are
    // written. Throws SpreadsheetError: before anything is written when the records do not fit;
    // after a failure part-way, the cells written stay.
    transfer(SheetConnection& connection, const QVariantList& values, const QString& fillVar,
        const QString& checkboxTimestampVal, const QString& checkboxEpVal, const QString& checkboxVoltagesVal,
        int record_count);
};

// Minimum column widths, in the application's character widths: the date-and-time column (and
// every record's column in horizontal fill) and the resistance column.
inline constexpr double DATE_TIME_COLUMN_WIDTH = 14.0;
inline constexpr double RESISTANCE_COLUMN_WIDTH = 8.0;
