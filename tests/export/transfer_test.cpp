// The export against the in-memory sheet: where each value lands for every switch combination in
// both fills, the widths, the alignment, successive exports and a failure part-way.

#include "testbed/memory_sheet.h"
#include "export/transferData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Zero-based and row first: {3, 3} is the fourth row of column D, so {5, 3} is D6 and {3, 5} is
// F4.
const CellAt D4{3, 3};

// Two records whose values name themselves: "T1" is the first record's date and time, "R2" the
// second's resistance, and so on.
std::vector<RowTexts> two_records() { return {{"T1", "R1", "P1", "V1"}, {"T2", "R2", "P2", "V2"}}; }

// Takes the layout before the rows, the other way round from transfer. In a call with {}, {} the
// first pair of braces is therefore the default layout (vertical, four values) and the second the
// empty list of rows.
void run_export(SheetConnection& connection, const ColumnLayout& layout, const std::vector<RowTexts>& rows)
{
    transfer(connection, rows, layout);
}

// The letters of the values a record writes, in the order written.
struct SwitchCase {
    // In the order the layout takes them after the fill. The resistance has no switch here, so
    // every `written` holds an R.
    bool date_time, period, voltage;
    std::string written;
};
const SwitchCase SWITCH_CASES[] = {
    {true, true, true, "TRPV"},
    {true, true, false, "TRP"},
    {true, false, true, "TRV"},
    {true, false, false, "TR"},
    {false, true, true, "RPV"},
    {false, true, false, "RP"},
    {false, false, true, "RV"},
    {false, false, false, "R"},
};

// Works out the expected cells for each of the 2 x 8 cases and compares them with the sheet's
// whole map, so a value in an additional cell fails the test just as a missing one does.
TEST(Transfer, EachSwitchCombinationWritesItsValuesInOrderInBothFills)
{
    for (const Fill fill : {Fill::vertical, Fill::horizontal}) {
        for (const SwitchCase& c : SWITCH_CASES) {
            SCOPED_TRACE(std::string(fill == Fill::vertical ? "vertical " : "horizontal ") + c.written);
            MemorySheet sheet;
            sheet.active = D4;
            ExportsTo exports(sheet);
            run_export(exports.connection, {fill, c.date_time, c.period, c.voltage}, two_records());

            const bool vertical = fill == Fill::vertical;
            std::map<CellAt, QVariant> expected;
            for (int record = 0; record < 2; ++record) {
                for (int k = 0; k < static_cast<int>(c.written.size()); ++k) {
                    // A record takes a row in the vertical fill and a column in the horizontal
                    // one. With RPV, the second record's voltage (record 1, k 2) is V2 in {4, 5},
                    // F5, when vertical and in {5, 4}, E6, when horizontal.
                    const CellAt cell
                        = vertical ? CellAt{D4.row + record, D4.column + k} : CellAt{D4.row + k, D4.column + record};
                    expected[cell]
                        = QString(QChar(c.written[static_cast<std::size_t>(k)])) + QString::number(record + 1);
                }
            }
            EXPECT_EQ(sheet.cells, expected);
            // Two records on from D4 along the fill, however many values a record has.
            const CellAt next = vertical ? CellAt{5, 3} : CellAt{3, 5};  // D6 or F4
            EXPECT_EQ(sheet.active, next);
            // Only a record's first value is aligned, whichever it is: the resistance when the
            // date and time is switched off.
            const std::set<CellAt> starts = vertical ? std::set<CellAt>{D4, {4, 3}} : std::set<CellAt>{D4, {3, 4}};
            EXPECT_EQ(sheet.aligned_left, starts);
            // Once for the whole export, not once for each of its two records.
            EXPECT_EQ(sheet.times_shown, 1);
            EXPECT_EQ(sheet.times_flushed, 1);
        }
    }
}

// The date and time takes its 19 characters: at the 14 it once had, the sheet showed "###".
TEST(Transfer, ColumnsAreWidenedToTheirTextAndNeverNarrowed)
{
    constexpr double NARROW = 3.0;
    constexpr double WIDE = 20.0;
    constexpr int D = 3, E = 4;
    // The dates have 19 characters and the resistances 8, which is where the 19 and the 8 in the
    // cases come from.
    const std::vector<RowTexts> records{
        {"2026-12-18 09:08:06", "1.23E+05", "15", "100"}, {"2026-12-18 09:08:21", "4.56E+11", "15", "100"}};
    struct Case {
        const char* name;
        ColumnLayout e;
        // Widths by zero-based column. A column missing from `before` has the sheet's default
        // width; one still missing from `after` was not given a width by the export, since the
        // maps are compared whole.
        std::map<int, double> before;
        std::map<int, double> after;
    };
    // With the date off in the vertical fill, D holds the resistances and goes from 3 to 8, while
    // E, now the periods, stays at 3. The horizontal fill gives each record's column at least 14,
    // so a resistance's 8 characters end at 14 and a date's 19 at 19.
    const Case cases[] = {
        {"vertical: date column to 19, the resistance column kept at the sheet's 8.43", {}, {}, {{D, 19.0}}},
        {"vertical: a narrow resistance column to 8", {}, {{E, NARROW}}, {{D, 19.0}, {E, 8.0}}},
        {"vertical: a wider date column kept", {}, {{D, WIDE}, {E, NARROW}}, {{D, WIDE}, {E, 8.0}}},
        {"vertical without the date: the resistance column first, to 8 only", {Fill::vertical, false},
            {{D, NARROW}, {E, NARROW}}, {{D, 8.0}, {E, NARROW}}},
        {"horizontal: each record's column to its date's 19", {Fill::horizontal}, {}, {{D, 19.0}, {E, 19.0}}},
        {"horizontal without the date: to the minimum of 14", {Fill::horizontal, false}, {{D, NARROW}},
            {{D, 14.0}, {E, 14.0}}},
        {"horizontal: a wider column kept", {Fill::horizontal}, {{D, WIDE}}, {{D, WIDE}, {E, 19.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySheet sheet;
        sheet.active = D4;
        sheet.widths = c.before;
        ExportsTo exports(sheet);
        run_export(exports.connection, c.e, records);
        EXPECT_EQ(sheet.widths, c.after);
    }
}

TEST(Transfer, StreamedOneRecordExportsLandOneAfterAnother)
{
    for (const Fill fill : {Fill::vertical, Fill::horizontal}) {
        SCOPED_TRACE(fill == Fill::vertical ? "vertical" : "horizontal");
        MemorySheet sheet;
        // Set once, before the loop: each export has to start at the cell the one before it left
        // active.
        sheet.active = D4;
        ExportsTo exports(sheet);
        for (int k = 1; k <= 3; ++k)
            run_export(exports.connection, {fill}, {{QStringLiteral("T%1").arg(k), "R", "15", "100"}});

        const bool vertical = fill == Fill::vertical;
        for (int k = 0; k < 3; ++k) {
            const CellAt start = vertical ? CellAt{D4.row + k, D4.column} : CellAt{D4.row, D4.column + k};
            EXPECT_EQ(sheet.cells[start], QStringLiteral("T%1").arg(k + 1)) << "record " << k + 1;
        }
        // Three records of four values, and no cell besides.
        EXPECT_EQ(sheet.cells.size(), 12u);
        // D7 or G4, three records on from D4.
        EXPECT_EQ(sheet.active, (vertical ? CellAt{6, 3} : CellAt{3, 6}));
        // The application is obtained anew for each export, even over the same connection.
        EXPECT_EQ(exports.times_obtained, 3);
        EXPECT_EQ(sheet.times_shown, 3);
        EXPECT_EQ(sheet.times_flushed, 3);
    }
}

TEST(Transfer, NoRowsStillObtainAndShowTheApplication)
{
    MemorySheet sheet;
    ExportsTo exports(sheet);
    run_export(exports.connection, {}, {});
    EXPECT_EQ(exports.times_obtained, 1);
    EXPECT_EQ(sheet.times_shown, 1);
    EXPECT_TRUE(sheet.cells.empty());
    // With no record to move past, the active cell stays where a new sheet has it.
    EXPECT_EQ(sheet.active, CellAt{});
}

// Whichever call fails, the failure reaches the caller with its message, and what was written
// before it stays where the whole export would have put it.
TEST(Transfer, AFailurePartWayStopsTheExportAndKeepsTheCellsWritten)
{
    // A complete export is the reference: its cells are what each broken export is compared with,
    // and its number of calls says at how many points an export can break.
    MemorySheet whole;
    whole.active = D4;
    {
        ExportsTo exports(whole);
        run_export(exports.connection, {}, two_records());
    }
    // Two records of four values. It is an ASSERT because the loop below would prove nothing
    // against a wrong reference.
    ASSERT_EQ(whole.cells.size(), 8u);
    std::size_t cells_before = 0;
    // Calls are numbered from 1, so going up to the reference's count makes each call the failing
    // one in turn, on a new sheet each time.
    for (int n = 1; n <= whole.calls; ++n) {
        SCOPED_TRACE("failing at call " + std::to_string(n));
        MemorySheet sheet;
        sheet.active = D4;
        sheet.fail_at_call(n, "Excel is busy");
        ExportsTo exports(sheet);
        try {
            run_export(exports.connection, {}, two_records());
            ADD_FAILURE() << "the export went on past the failure";
        } catch (const SpreadsheetError& error) {
            EXPECT_STREQ(error.what(), "Excel is busy");
        }
        // `at` throws for a cell the complete export does not have, so a stray cell fails the test
        // as a wrong value does.
        for (const auto& [cell, value] : sheet.cells)
            EXPECT_EQ(whole.cells.at(cell), value);
        // Failing one call later must never leave fewer cells than before.
        EXPECT_GE(sheet.cells.size(), cells_before);
        cells_before = sheet.cells.size();
    }
    // After the loop this is the count for a failure at the very last call, by which time all
    // eight values are in.
    EXPECT_EQ(cells_before, whole.cells.size());
}

// Records that would not fit between the active cell and the sheet's last row or column are
// refused before the first cell is written, with how many fit from which cell. A fill that ends
// at the edge leaves its last record's start active: there is no next start cell.
TEST(Transfer, AFillThatWouldRunOffTheSheetIsRefusedBeforeAnythingIsWritten)
{
    // Zero-based: the sheet has 1,048,576 rows and 16,384 columns, and this is cell XFD1048576.
    const CellAt last{1'048'575, 16'383};
    struct Case {
        const char* name;
        ColumnLayout e;
        CellAt start;
        std::string message;  // empty: both records are written, leaving `active_after` active
        CellAt active_after{};
    };
    // Room is needed both along the fill and across it. Four values down from last.row - 2 would
    // take rows 1048574 to 1048577, one too many, so not even one record fits. The resistance
    // alone fits in the last column, and as that fill runs down there is a next start cell, row 3.
    const Case cases[] = {
        {"vertical, both records on the last two rows", {}, {last.row - 1, 0}, "", {last.row, 0}},
        {"vertical, one row left", {}, {last.row, 0},
            "Only 1 of the 2 records fit between cell A1048576 and the sheet's last row"},
        {"vertical, four values from the third-last column", {}, {0, last.column - 2},
            "No record fits between cell XFB1 and the sheet's last column"},
        {"vertical, the resistance alone in the last column", {Fill::vertical, false, false, false}, {0, last.column},
            "", {2, last.column}},
        {"horizontal, one column left", {Fill::horizontal}, {3, last.column},
            "Only 1 of the 2 records fit between cell XFD4 and the sheet's last column"},
        {"horizontal, four values from the third-last row", {Fill::horizontal}, {last.row - 2, 3},
            "No record fits between cell D1048574 and the sheet's last row"},
        {"horizontal, both records in the last two columns", {Fill::horizontal}, {3, last.column - 1}, "",
            {3, last.column}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySheet sheet;
        sheet.active = c.start;
        ExportsTo exports(sheet);
        if (c.message.empty()) {
            EXPECT_NO_THROW(run_export(exports.connection, c.e, two_records()));
            EXPECT_EQ(sheet.aligned_left.size(), 2u);
            EXPECT_EQ(sheet.active, c.active_after);
            continue;
        }
        try {
            run_export(exports.connection, c.e, two_records());
            ADD_FAILURE() << "the export was not refused";
        } catch (const SpreadsheetError& error) {
            // The expected text may stand anywhere in the message, which can say more around it.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        // A refusal leaves no trace: no value, no alignment, and the active cell where it was.
        EXPECT_TRUE(sheet.cells.empty());
        EXPECT_TRUE(sheet.aligned_left.empty());
        EXPECT_EQ(sheet.active, c.start);
    }
}

TEST(Transfer, ASheetThatCannotBeWrittenIsRefusedWithItsReason)
{
    MemorySheet sheet;
    // The refusal belongs to the sheet itself, not to one numbered call, so no value at all may
    // get in before it.
    sheet.refusal = "The sheet \"Sheet1\" is protected";
    ExportsTo exports(sheet);
    EXPECT_THROW(run_export(exports.connection, {}, two_records()), SpreadsheetError);
    EXPECT_TRUE(sheet.cells.empty());
}
}
