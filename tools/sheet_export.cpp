#include "tools/sheet_export.h"

#include "export/row_texts.h"
#include "export/transferData.h"

std::string write_to_sheet(const std::vector<Measurement>& measurements, const ColumnLayout& layout)
{
    std::vector<RowTexts> rows;
    rows.reserve(measurements.size());
    for (const Measurement& measurement : measurements)
        rows.push_back(row_texts(measurement_texts(measurement)));
    std::string problem;
    // One export per run: the application is let go when this returns, not while the program's
    // statics are torn down after the office's own libraries may have been.
    SheetConnection connection;
    try {
        transfer(connection, rows, layout);
    } catch (const SpreadsheetError& error) {
        problem = error.what();
    }
    return problem;
}
