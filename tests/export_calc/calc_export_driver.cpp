/*
 * Reaches the export code in two ways: by resolving the Calc plugin's entry point at run time and
 * owning the spreadsheet it returns, or by running a whole transfer with the office's connection
 * passed through the environment.
 */
#include "calc_export_driver.h"

#include "export/switch_values.h"
#include "export/transferData.h"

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

void export_records(const std::string& connection, const QVariantList& values, const Layout& layout)
{
    auto switch_value = [](bool on) { return on ? SWITCH_ON : SWITCH_OFF; };
    qputenv("TESMAR_OFFICE", QByteArray::fromStdString(connection));
    // Integer division turns the flat list into a record count: eight values make 2 records, and
    // an incomplete last record is not counted.
    transfer(values, layout.vertical ? FILL_VERTICAL : FILL_HORIZONTAL, switch_value(layout.date_time),
        switch_value(layout.period), switch_value(layout.voltage), static_cast<int>(values.size() / 4));
    // Let go of the office now, not while the program's statics are torn down.
    transfer::xlApp.reset();
}
