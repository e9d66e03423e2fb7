#include "calc_export_driver.h"

#include "export/transferData.h"

#include <QLibrary>

#include <stdexcept>

namespace {
using OpenCalcSpreadsheet = Spreadsheet* (*)(const char*);
using DropCalcConnection = void (*)();

template <typename EntryPoint>
EntryPoint entry_point(const char* name)
{
    static QLibrary plugin(TESMAR_CALC_PLUGIN_PATH);
    const auto entry = reinterpret_cast<EntryPoint>(plugin.resolve(name));
    if (!entry)
        throw std::runtime_error("the Calc plugin did not load: " + plugin.errorString().toStdString());
    return entry;
}
}

std::unique_ptr<Spreadsheet> open_calc_spreadsheet(const std::string& connection)
{
    const auto open = entry_point<OpenCalcSpreadsheet>("tesmar_open_calc_spreadsheet");
    return std::unique_ptr<Spreadsheet>(open(connection.empty() ? nullptr : connection.c_str()));
}

void drop_calc_connection() { entry_point<DropCalcConnection>("tesmar_drop_calc_connection")(); }

void export_records(const std::string& connection, const std::vector<RowTexts>& rows, const ColumnLayout& layout)
{
    if (connection.empty())
        qunsetenv("TESMAR_OFFICE");
    else
        qputenv("TESMAR_OFFICE", QByteArray::fromStdString(connection));
    // Let go of the office when this returns, not while the program's statics are torn down.
    SheetConnection sheet;
    transfer(sheet, rows, layout);
}
