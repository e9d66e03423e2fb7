// The spreadsheet on Windows: the running Excel, through the Qt-free automation code.

#include "export/excel/excel_automation.h"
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
        const ExcelRoom room = excel_.writable_room();
        return {static_cast<int>(room.row - 1), static_cast<int>(room.column - 1), static_cast<int>(room.rows - 1),
            static_cast<int>(room.columns - 1)};
    }
    void show() override { excel_.show(); }
    void align_active_cell_left() override { excel_.align_active_cell_left(); }
    void set_active_value(const QVariant& value) override { excel_.set_active_value(excel_value(value)); }
    double active_column_width() override { return excel_.active_column_width(); }
    void set_active_column_width(double characters) override { excel_.set_active_column_width(characters); }
    void select_offset(int rows, int columns) override { excel_.select_offset(rows, columns); }
    // Excel takes each call as it comes.
    void flush() override {}

private:
    ExcelApplication excel_;
};
}

std::unique_ptr<Spreadsheet> obtain_spreadsheet() { return std::make_unique<ExcelSheet>(); }

// Each export reaches Excel afresh through COM; there is no connection of ours to drop.
void drop_spreadsheet_connection() {}
