// "Copy to Excel" and the intake's streamed export, through the window into the in-memory sheet.

#include "testbed/memory_sheet.h"
#include "tests/window/window_fixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {
// Fills the table, copies or streams it through the window, and inspects the cells that arrive in
// a MemorySheet. ExportsTo stands between the two and counts how often the sheet is asked for. A
// press of the copy button must be followed by wait_for_exports before the sheet or the boxes are
// examined, since the export may still be running. Streaming takes another route: each downloaded
// measurement is exported by itself, beginning at the sheet's active cell.
RowTexts row_at(const QString& time) { return {QStringLiteral("2024-03-01 ") + time, "1.00E+05", "15", "10"}; }

// The date-and-time cells of column A, top down, up to the first empty one.
QStringList first_column(const MemorySheet& sheet)
{
    QStringList texts;
    // The loop has no row limit and ends at the first missing cell, so rows below a gap go unseen;
    // a caller that cares also compares the number of cells.
    for (int row = 0;; ++row) {
        const auto cell = sheet.cells.find({row, 0});
        if (cell == sheet.cells.end())
            return texts;
        texts << cell->second.toString();
    }
}

TEST(CopyToExcel, WithoutRowsItSaysThereIsNothingToCopy)
{
    WindowFixture f;
    guiMain& w = f.start_program();
    MemorySheet sheet;
    ExportsTo exports(sheet);
    f.copies_go_to(exports);
    f.control<QPushButton>("buttonCopy")->click();
    w.wait_for_exports();
    EXPECT_EQ(f.notices.boxes(), (std::vector<RecordedBox>{{BoxKind::error, "Copy Failed", "No Data to Copy"}}));
    // With an empty table the spreadsheet is not even reached for.
    EXPECT_EQ(exports.times_obtained, 0);
}

TEST(CopyToExcel, WhileStreamingTheRowsAboveEachDropInDateAreLeftOut)
{
    const QStringList four{"10:00:00", "10:05:00", "09:00:00", "09:10:00"};
    const QStringList six = four + QStringList{"08:00:00", "08:30:00"};
    struct Case {
        const char* name;
        bool streaming;
        QStringList rows;
        QStringList copied;
    };
    // The row numbers in the names count from one: in the first case 09:00:00 is row 3, index 2,
    // so mid(2) keeps 09:00:00 and 09:10:00. A second drop leaves nothing at all, not even
    // 08:00:00 and 08:30:00, which have no drop after them.
    const Case cases[] = {
        {"streaming, a drop at row 3", true, four, four.mid(2)},
        {"streaming, drops at rows 3 and 5: nothing", true, six, {}},
        {"streaming off: every row", false, six, six},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f;
        guiMain& w = f.start_program();
        for (const QString& time : c.rows)
            f.table_rows().append_row(row_at(time));
        // Set directly in the shared state, after the rows are in, so that the copy sees streaming
        // on without a download having taken place.
        f.state.acquire_single_data_points_flag = c.streaming;
        MemorySheet sheet;
        ExportsTo exports(sheet);
        f.copies_go_to(exports);
        f.control<QPushButton>("buttonCopy")->click();
        w.wait_for_exports();

        QStringList expected;
        for (const QString& time : c.copied)
            expected << QStringLiteral("2024-03-01 ") + time;
        EXPECT_EQ(first_column(sheet), expected);
        EXPECT_EQ(sheet.cells.size(), static_cast<std::size_t>(4 * c.copied.size()));
        // This holds for the case that copies nothing too: the sheet is obtained and shown once
        // and no box appears, unlike a copy from an empty table.
        EXPECT_EQ(exports.times_obtained, 1);
        EXPECT_EQ(sheet.times_shown, 1);
        EXPECT_TRUE(f.notices.boxes().empty());
    }
}

TEST(CopyToExcel, HiddenColumnsAreCollectedAndTheSwitchesActInTheExport)
{
    WindowFixture f;
    guiMain& w = f.start_program();
    f.table_rows().append_row(row_at("10:00:00"));
    f.control<QCheckBox>("checkboxTimestamp")->click();
    f.control<QRadioButton>("radioHorizontal")->click();
    MemorySheet sheet;
    ExportsTo exports(sheet);
    f.copies_go_to(exports);
    f.control<QPushButton>("buttonCopy")->click();
    w.wait_for_exports();
    // The stored row has four values, but the hidden time is dropped on export. Laid out
    // horizontally, the other three go down column 0 in rows 0 to 2, and the active cell moves to
    // the top of column 1 for the next record.
    EXPECT_EQ(sheet.cells, (std::map<CellAt, QVariant>{{{0, 0}, "1.00E+05"}, {{1, 0}, "15"}, {{2, 0}, "10"}}));
    EXPECT_EQ(sheet.active, (CellAt{0, 1}));
}

// The cells written before the failure stay, and the operator is told why the copy stopped.
TEST(CopyToExcel, AFailedExportIsShownAsCopyFailedWithItsReason)
{
    WindowFixture f;
    guiMain& w = f.start_program();
    for (const char* time : {"10:00:00", "10:01:00", "10:02:00"})
        f.table_rows().append_row(row_at(time));
    MemorySheet sheet;
    // show, the room check, then the first record's twelve calls (align, four values, two width
    // reads, one width set, four moves): the second record's first call fails.
    sheet.fail_at_call(1 + 1 + 12 + 1, "a move would leave the sheet");
    ExportsTo exports(sheet);
    f.copies_go_to(exports);
    f.control<QPushButton>("buttonCopy")->click();
    w.wait_for_exports();

    EXPECT_EQ(first_column(sheet), QStringList{"2024-03-01 10:00:00"});
    EXPECT_EQ(sheet.cells.size(), 4u);
    const std::vector<RecordedBox> boxes = f.notices.boxes();
    // The checks below index the first box, so the test has to stop here if there is none.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, BoxKind::error);
    EXPECT_EQ(boxes[0].title, "Copy Failed");
    EXPECT_NE(boxes[0].text.find("a move would leave the sheet"), std::string::npos) << boxes[0].text;
}

TEST(CopyToExcel, StreamedMeasurementsFillConsecutiveRowsOfTheSpreadsheet)
{
    WindowFixture f;
    f.meter.add_measurements({taken_at(0, 0, 250, 30, 7), taken_at(1), taken_at(2, 0, 3e3)});
    // The test makes the window itself further down, because the seams must carry the export
    // before they are moved into it.
    f.start();
    MemorySheet sheet;
    sheet.active = {3, 3};
    ExportsTo exports(sheet);
    // The program's own export, not the fixture's recorder.
    WindowSeams seams(&f.notices, &f.clock, f.folder.path());
    seams.reach_spreadsheet = exports.obtain();
    f.window = std::make_unique<guiMain>(&f.root, f.state, std::move(seams));
    f.control<QCheckBox>("chkAuto")->click();
    f.download();

    // Once per measurement, whereas a copy of many rows obtains the sheet once.
    EXPECT_EQ(exports.times_obtained, 3);
    EXPECT_EQ(sheet.cells.at({3, 3}), "2024-03-01 09:00:00");
    EXPECT_EQ(sheet.cells.at({3, 4}), "2.50E+02");
    // Streamed period and voltage arrive as numbers, where copied rows carry them as text such as
    // "15".
    EXPECT_EQ(sheet.cells.at({3, 5}), 30);
    EXPECT_EQ(sheet.cells.at({3, 6}), 100.0);
    EXPECT_EQ(sheet.cells.at({4, 3}), "2024-03-01 09:01:00");
    EXPECT_EQ(sheet.cells.at({5, 3}), "2024-03-01 09:02:00");
    EXPECT_EQ(sheet.cells.size(), 12u);
    // Three records of four cells filled rows 3 to 5 from column 3 on, so the next one would start
    // at row 6 in the same column.
    EXPECT_EQ(sheet.active, (CellAt{6, 3}));
    EXPECT_TRUE(f.notices.boxes().empty());
}
}
