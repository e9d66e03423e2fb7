#include "export/transferData.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {
// A row's texts in the table's column order.
enum RecordValue { DATE_TIME, RESISTANCE, PERIOD, VOLTAGE };

// The record's values in the order they are written; the resistance is always among them.
std::vector<RecordValue> enabled_values(const ColumnLayout& layout)
{
    std::vector<RecordValue> enabled;
    if (layout.date_time)
        enabled.push_back(DATE_TIME);
    enabled.push_back(RESISTANCE);
    if (layout.period)
        enabled.push_back(PERIOD);
    if (layout.voltage)
        enabled.push_back(VOLTAGE);
    return enabled;
}

// Widens the active cell's column to `minimum`, or to what `text` takes where that is more; a wider
// column keeps its width.
void widen_active_column(Spreadsheet& sheet, double minimum, const QString& text)
{
    const double needed = std::max(minimum, sheet.characters_for(text));
    if (sheet.active_column_width() < needed)
        sheet.set_active_column_width(needed);
}

// The longest of the row's texts that are written: a column of horizontal fill holds them all.
QString widest_text(const RowTexts& row, const std::vector<RecordValue>& enabled)
{
    QString widest;
    for (RecordValue which : enabled)
        if (row[which].size() > widest.size())
            widest = row[which];
    return widest;
}

// A1-style name of the cell at `row` and `column`, counted from 0: column 27 of row 0 is AB1.
std::string cell_name(int row, int column)
{
    std::string letters;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters + std::to_string(row + 1);
}

// Nothing is written unless every record fits between the active cell and the sheet's last row
// and column: a fill cut short at the edge would leave the operator half an export to clear.
void check_room(const SheetRoom& room, qsizetype records, std::size_t values_per_record, bool vertical)
{
    const qsizetype rows = room.last_row - room.row + 1;
    const qsizetype columns = room.last_column - room.column + 1;
    const auto values = static_cast<qsizetype>(values_per_record);
    // A record's values run along the record; the records run across.
    const qsizetype along = vertical ? columns : rows;
    const qsizetype across = vertical ? rows : columns;
    const qsizetype fitting = values > along ? 0 : std::min(records, across);
    if (fitting == records)
        return;
    const bool short_along = values > along;
    const char* edge = (vertical != short_along) ? "last row" : "last column";
    const std::string start = cell_name(room.row, room.column);
    throw SpreadsheetError(
        (fitting == 0 ? std::string("No record fits")
                      : "Only " + std::to_string(fitting) + " of the " + std::to_string(records) + " records fit")
        + " between cell " + start + " and the sheet's " + edge
        + ", so nothing was written: click a cell with room for them and try again.");
}

// `step` is 1 to leave the next record's start cell active, 0 to stay at this record's start when
// the next one would lie off the sheet.
void write_row(Spreadsheet& sheet, const RowTexts& row, const std::vector<RecordValue>& enabled, int step)
{
    for (std::size_t k = 0; k < enabled.size(); ++k) {
        if (k > 0)
            sheet.select_offset(0, 1);
        const QString& text = row[enabled[k]];
        sheet.set_active_value(text);
        if (enabled[k] == DATE_TIME)
            widen_active_column(sheet, DATE_TIME_COLUMN_WIDTH, text);
        else if (enabled[k] == RESISTANCE)
            widen_active_column(sheet, RESISTANCE_COLUMN_WIDTH, text);
    }
    sheet.select_offset(step, 1 - static_cast<int>(enabled.size()));
}

void write_column(Spreadsheet& sheet, const RowTexts& row, const std::vector<RecordValue>& enabled, int step)
{
    widen_active_column(sheet, DATE_TIME_COLUMN_WIDTH, widest_text(row, enabled));
    for (std::size_t k = 0; k < enabled.size(); ++k) {
        if (k > 0)
            sheet.select_offset(1, 0);
        sheet.set_active_value(row[enabled[k]]);
    }
    sheet.select_offset(1 - static_cast<int>(enabled.size()), step);
}
}

transfer::transfer(SheetConnection& connection, const std::vector<RowTexts>& rows, const ColumnLayout& layout)
{
    Spreadsheet& sheet = connection.reach();
    sheet.show();
    const auto records = static_cast<qsizetype>(rows.size());
    if (records == 0)
        return;
    const std::vector<RecordValue> enabled = enabled_values(layout);
    const bool vertical = layout.fill == Fill::vertical;
    const SheetRoom room = sheet.writable_room();
    check_room(room, records, enabled.size(), vertical);
    // A fill that ends at the sheet's edge has no next start cell: its last record's start stays active.
    const bool room_after = vertical ? room.row + records <= room.last_row : room.column + records <= room.last_column;
    for (qsizetype record = 0; record < records; ++record) {
        const int step = record + 1 < records || room_after ? 1 : 0;
        sheet.align_active_cell_left();
        const RowTexts& row = rows[static_cast<std::size_t>(record)];
        if (vertical)
            write_row(sheet, row, enabled, step);
        else
            write_column(sheet, row, enabled, step);
    }
    sheet.flush();
}
