#include "tools/sheet_export.h"

#include "export/row_texts.h"
#include "export/transferData.h"

namespace {
QString switch_value(bool on) { return on ? SWITCH_ON : SWITCH_OFF; }
}

std::string write_to_sheet(const std::vector<Measurement>& measurements, const SheetLayout& layout)
{
    QVariantList values;
    for (const Measurement& measurement : measurements)
        append_record(values, row_texts(measurement_texts(measurement)));
    std::string problem;
    // One export per run: the application is let go when this returns, not while the program's
    // statics are torn down after the office's own libraries may have been.
    SheetConnection connection;
    try {
        transfer(connection, values, layout.fill, switch_value(layout.date_time), switch_value(layout.period),
            switch_value(layout.voltage), static_cast<int>(measurements.size()));
    } catch (const SpreadsheetError& error) {
        problem = error.what();
    }
    return problem;
}
