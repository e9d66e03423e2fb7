#pragma once
// The spreadsheet export: writes records at the application's active cell, one record per row
// (vertical fill) or per column (horizontal fill), and leaves the cell where the next record
// starts active, so that successive exports continue one another. The column switches are read
// afresh for every record. Runs on the main thread; exports never overlap.

#include "export/spreadsheet.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

class transfer {
public:
    // values: four per record (date-and-time text, resistance text, period, voltage); the first
    // record_count records are written. The switch values are the window's own, read as they
    // stand when each record is written. Throws SpreadsheetError; cells written stay.
    transfer(const QVariantList& values, const QString& fillVar, const QString& checkboxTimestampVal,
        const QString& checkboxEpVal, const QString& checkboxVoltagesVal, int record_count);

    // The application reached by the last export, kept until the next export replaces it.
    inline static std::unique_ptr<Spreadsheet> xlApp;
    // How an export reaches the application: obtain_spreadsheet() in the program, a test's own
    // sheet in the tests.
    inline static std::function<std::unique_ptr<Spreadsheet>()> obtain_application = obtain_spreadsheet;
};

// Minimum column widths, in the application's character widths: the date-and-time column (and
// every record's column in horizontal fill) and the resistance column.
inline constexpr double DATE_TIME_COLUMN_WIDTH = 14.0;
inline constexpr double RESISTANCE_COLUMN_WIDTH = 8.0;
