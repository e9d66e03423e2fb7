// The three column switches and the columns the table displays.

#include "tests/window/window_fixture.h"
#include "window/measurement_table_model.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QTableView>

namespace {

// Drives the three column switches in one window and compares what the table displays with what
// its rows hold. The helpers read the header for the displayed side and the table's rows for the
// stored side, so hiding a column can change only the first. Keys are gathered in visual order,
// since sections may be moved, and each is looked up by its logical index. Combinations run one
// after another without a restart, so each starts from the layout the previous one left.
QStringList displayed_keys(const QTableView* table)
{
    const QHeaderView* header = table->horizontalHeader();
    QStringList keys;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            keys << MeasurementTableModel::column_keys()[logical];
    }
    return keys;
}

int displayed_width(const QTableView* table)
{
    int width = 0;
    for (int logical = 0; logical < table->horizontalHeader()->count(); ++logical)
        if (!table->horizontalHeader()->isSectionHidden(logical))
            width += table->horizontalHeader()->sectionSize(logical);
    return width;
}

QString row_values(const WindowFixture& f, int row)
{
    const RowTexts& texts = f.table_rows().row(row);
    return QStringList(texts.begin(), texts.end()).join(',');
}

// A click toggles the box, so it is made only when the state differs. Unlike setChecked(), it also
// raises the clicked signal, as an operator's click does.
void set_switch(QCheckBox* box, bool ticked)
{
    if (box->isChecked() != ticked)
        box->click();
}

struct Combination {
    bool date_and_time, period, voltage;
    QStringList displayed;
};

TEST(ColumnVisibility, EverySwitchCombinationDisplaysFourColumns)
{
    // Blank columns fill the places of hidden ones: with only the period on, Data and Period are
    // joined by Blank2 and Blank1. The last entry repeats the first, to check the way back from
    // all switches off.
    const Combination combinations[] = {
        {true, true, true, {"Time", "Data", "Period", "Voltage"}},
        {true, true, false, {"Time", "Data", "Period", "Blank1"}},
        {true, false, true, {"Time", "Data", "Voltage", "Blank1"}},
        {true, false, false, {"Time", "Data", "Blank2", "Blank1"}},
        {false, true, true, {"Data", "Period", "Voltage", "Blank1"}},
        {false, true, false, {"Data", "Period", "Blank2", "Blank1"}},
        {false, false, true, {"Data", "Voltage", "Blank2", "Blank1"}},
        {false, false, false, {"Data", "Blank2", "Blank1", "Blank3"}},
        {true, true, true, {"Time", "Data", "Period", "Voltage"}},
    };
    WindowFixture f;
    f.meter.add_measurements({taken_at(0), taken_at(1)});
    guiMain& w = f.start_program();
    f.download();
    const QString stored_row = row_values(f, 1);
    const QTableView* table = f.control<QTableView>("datatree");

    // Checked before any switch is touched: the program starts with all three on.
    EXPECT_EQ(displayed_keys(table), combinations[0].displayed);
    for (const Combination& c : combinations) {
        SCOPED_TRACE(c.displayed.join(' ').toStdString());
        set_switch(f.control<QCheckBox>("checkboxTimestamp"), c.date_and_time);
        set_switch(f.control<QCheckBox>("checkboxEp"), c.period);
        set_switch(f.control<QCheckBox>("checkboxVoltages"), c.voltage);

        EXPECT_EQ(displayed_keys(table), c.displayed);
        // Four columns of 130 make 520 in every combination, so the table's width does not change
        // with the switches.
        EXPECT_EQ(displayed_width(table), 4 * 130);
        const ColumnLayout switches = w.export_layout();
        EXPECT_EQ(switches.date_time, c.date_and_time);
        EXPECT_EQ(switches.period, c.period);
        EXPECT_EQ(switches.voltage, c.voltage);
        // Hiding a column leaves every value in the rows.
        EXPECT_EQ(row_values(f, 1), stored_row);
    }
}

}
