// The spreadsheet on Windows: the running Excel, through the Qt-free automation code, each call on
// the connection's own thread so that an Excel that does not answer can be given up.

#include "export/excel/excel_automation.h"
#include "export/excel/excel_call_thread.h"
#include "export/spreadsheet.h"

namespace {
// Numbers go in as numbers; everything else as the text the table shows.
ExcelValue excel_value(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return value.toDouble();
    default:
        return value.toString().toStdWString();
    }
}

class ExcelSheet final : public Spreadsheet {
public:
    SheetRoom writable_room() override
    {
        const ExcelRoom room = excel_.answer<ExcelRoom>([](ExcelApplication& excel) { return excel.writable_room(); });
        return {static_cast<int>(room.row - 1), static_cast<int>(room.column - 1), static_cast<int>(room.rows - 1),
            static_cast<int>(room.columns - 1)};
    }
    void show() override
    {
        excel_.run([](ExcelApplication& excel) { excel.show(); });
    }
    void align_active_cell_left() override
    {
        excel_.run([](ExcelApplication& excel) { excel.align_active_cell_left(); });
    }
    void set_active_value(const QVariant& value) override
    {
        excel_.run([value = excel_value(value)](ExcelApplication& excel) { excel.set_active_value(value); });
    }
    double active_column_width() override
    {
        return excel_.answer<double>([](ExcelApplication& excel) { return excel.active_column_width(); });
    }
    void set_active_column_width(double characters) override
    {
        excel_.run([characters](ExcelApplication& excel) { excel.set_active_column_width(characters); });
    }
    // Excel's column widths count the default font's digits, and the export's texts are mostly
    // digits: a text's length is the width it takes, with no call into Excel.
    double characters_for(const QString& text) override { return static_cast<double>(text.size()); }
    void select_offset(int rows, int columns) override
    {
        excel_.run([rows, columns](ExcelApplication& excel) { excel.select_offset(rows, columns); });
    }
    // Excel takes each call as it comes.
    void flush() override {}

private:
    ExcelCallThread excel_;
};
}

std::unique_ptr<Spreadsheet> obtain_spreadsheet() { return std::make_unique<ExcelSheet>(); }

// A call to Excel cannot be cut short where it waits; the export stops waiting for it instead.
void drop_spreadsheet_connection() { ExcelCallThread::give_up_all(); }
