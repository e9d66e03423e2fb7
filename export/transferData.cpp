#include "export/transferData.h"

#include "export/switch_values.h"

#include <algorithm>
#include <vector>

namespace {
constexpr qsizetype VALUES_PER_RECORD = 4;
enum RecordValue { DATE_TIME, RESISTANCE, PERIOD, VOLTAGE };

struct Switches {
    const QString& timestamp;
    const QString& period;
    const QString& voltage;
};

// The record's values in the order they are written; the resistance is always among them.
std::vector<RecordValue> enabled_values(const Switches& switches)
{
    std::vector<RecordValue> enabled;
    if (switches.timestamp == SWITCH_ON)
        enabled.push_back(DATE_TIME);
    enabled.push_back(RESISTANCE);
    if (switches.period == SWITCH_ON)
        enabled.push_back(PERIOD);
    if (switches.voltage == SWITCH_ON)
        enabled.push_back(VOLTAGE);
    return enabled;
}

// Widens the active cell's column to `minimum`; a wider column keeps its width.
void widen_active_column(Spreadsheet& sheet, double minimum)
{
    if (sheet.active_column_width() < minimum)
        sheet.set_active_column_width(minimum);
}

QVariant value_of(const QVariantList& values, qsizetype record, RecordValue which)
{
    return values.at(record * VALUES_PER_RECORD + which);
}

void write_row(
    Spreadsheet& sheet, const QVariantList& values, qsizetype record, const std::vector<RecordValue>& enabled)
{
    for (std::size_t k = 0; k < enabled.size(); ++k) {
        if (k > 0)
            sheet.select_offset(0, 1);
        sheet.set_active_value(value_of(values, record, enabled[k]));
        if (enabled[k] == DATE_TIME)
            widen_active_column(sheet, DATE_TIME_COLUMN_WIDTH);
        else if (enabled[k] == RESISTANCE)
            widen_active_column(sheet, RESISTANCE_COLUMN_WIDTH);
    }
    sheet.select_offset(1, 1 - static_cast<int>(enabled.size()));
}

void write_column(
    Spreadsheet& sheet, const QVariantList& values, qsizetype record, const std::vector<RecordValue>& enabled)
{
    widen_active_column(sheet, DATE_TIME_COLUMN_WIDTH);
    for (std::size_t k = 0; k < enabled.size(); ++k) {
        if (k > 0)
            sheet.select_offset(1, 0);
        sheet.set_active_value(value_of(values, record, enabled[k]));
    }
    sheet.select_offset(1 - static_cast<int>(enabled.size()), 1);
}
}

transfer::transfer(const QVariantList& values, const QString& fillVar, const QString& checkboxTimestampVal,
    const QString& checkboxEpVal, const QString& checkboxVoltagesVal, int record_count)
{
    xlApp = obtain_application();
    Spreadsheet& sheet = *xlApp;
    sheet.show();
    // A list shorter than the count ends the export at its last whole record.
    const qsizetype records = std::min<qsizetype>(record_count, values.size() / VALUES_PER_RECORD);
    const Switches switches{checkboxTimestampVal, checkboxEpVal, checkboxVoltagesVal};
    for (qsizetype record = 0; record < records; ++record) {
        const std::vector<RecordValue> enabled = enabled_values(switches);
        sheet.align_active_cell_left();
        if (fillVar == FILL_VERTICAL)
            write_row(sheet, values, record, enabled);
        else
            write_column(sheet, values, record, enabled);
    }
    sheet.flush();
}
