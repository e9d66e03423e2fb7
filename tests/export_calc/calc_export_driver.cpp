#include "calc_export_driver.h"

#include <QLibrary>

#include <stdexcept>

namespace {
using OpenCalcSpreadsheet = Spreadsheet* (*)(const char*);
}

std::unique_ptr<Spreadsheet> open_calc_spreadsheet(const std::string& connection)
{
    static QLibrary plugin(TESMAR_CALC_PLUGIN_PATH);
    auto open = reinterpret_cast<OpenCalcSpreadsheet>(plugin.resolve("tesmar_open_calc_spreadsheet"));
    if (!open)
        throw std::runtime_error("the Calc plugin did not load: " + plugin.errorString().toStdString());
    return std::unique_ptr<Spreadsheet>(open(connection.c_str()));
}

void export_records(Spreadsheet& sheet, const QVariantList& values, const Layout& layout)
{
    constexpr double DATE_TIME_WIDTH = 14.0;
    constexpr double RESISTANCE_WIDTH = 8.0;
    auto widen = [&](double minimum) {
        if (sheet.active_column_width() < minimum)
            sheet.set_active_column_width(minimum);
    };
    sheet.show();
    for (qsizetype start = 0; start + 4 <= values.size(); start += 4) {
        sheet.align_active_cell_left();
        if (!layout.vertical)
            widen(DATE_TIME_WIDTH);
        int written = 0;
        auto write = [&](qsizetype index, double minimum) {
            if (written > 0)
                layout.vertical ? sheet.select_offset(0, 1) : sheet.select_offset(1, 0);
            sheet.set_active_value(values[start + index]);
            if (layout.vertical && minimum > 0)
                widen(minimum);
            ++written;
        };
        if (layout.date_time)
            write(0, DATE_TIME_WIDTH);
        write(1, RESISTANCE_WIDTH);
        if (layout.period)
            write(2, 0);
        if (layout.voltage)
            write(3, 0);
        layout.vertical ? sheet.select_offset(1, 1 - written) : sheet.select_offset(1 - written, 1);
    }
}
