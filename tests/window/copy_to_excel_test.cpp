// "Copy to Excel" and the intake's streamed export, through the window into the in-memory sheet.

#include "tests/window/window_fixture.h"
#include "testbed/memory_sheet.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include <mutex>
#include <stdexcept>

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

void stop_the_spreadsheet(WindowFixture& f)
{
    f.during_export = [](const RowTexts&) {
        throw std::runtime_error("LibreOffice is not running: start LibreOffice Calc with a spreadsheet open.");
    };
}

// Streams 09:00 and 09:01 into the spreadsheet, then 09:02, which fails, and 09:03, refused while
// streamed exports are paused. The meter takes no measurement of its own meanwhile.
void stream_until_paused(WindowFixture& f)
{
    f.ports.set_measurement_interval(std::chrono::hours(1));
    f.meter.add_measurements({taken_at(0), taken_at(1)});
    f.start_program();
    f.control<QCheckBox>("chkAuto")->click();
    f.download();
    EXPECT_EQ(f.exported.size(), 2u);
    stop_the_spreadsheet(f);
    f.meter.add_measurement(taken_at(2));
    f.download();
    f.during_export = nullptr;
    f.meter.add_measurement(taken_at(3));
    f.download();
    EXPECT_EQ(f.rows(), 4);
}

// The line counts what the spreadsheet missed while streamed exports were paused, and "Copy to
// Excel" then copies only those unless told to copy the whole table: a whole copy at the next empty
// cell had repeated every row the sheet held.
TEST(CopyToExcel, AfterAPauseItCopiesOnlyWhatTheSpreadsheetMissedUnlessToldOtherwise)
{
    struct Case {
        const char* name;
        bool only_missed;
        QStringList copied;
    };
    const Case cases[] = {
        {"Yes: only the missed ones", true, {"2024-03-01 09:02:00", "2024-03-01 09:03:00"}},
        {"No: the whole table", false,
            {"2024-03-01 09:00:00", "2024-03-01 09:01:00", "2024-03-01 09:02:00", "2024-03-01 09:03:00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f;
        stream_until_paused(f);
        guiMain& w = *f.window;
        EXPECT_EQ(f.control<QLabel>("labelStreamedExport")->text(),
            "Not streaming to the spreadsheet: LibreOffice is not running. 2 measurements did not reach the "
            "spreadsheet. \"Copy to Excel\" resumes.");

        MemorySheet sheet;
        ExportsTo exports(sheet);
        f.copies_go_to(exports);
        f.notices.answer_questions(c.only_missed);
        f.control<QPushButton>("buttonCopy")->click();
        w.wait_for_exports();

        EXPECT_EQ(f.notices.questions(),
            (std::vector<RecordedBox>{{BoxKind::information, "Copy to Excel",
                "2 measurements did not reach the spreadsheet while streaming to it was paused.\n\nCopy only those 2 "
                "at the active cell? No copies the table as usual."}}));
        EXPECT_EQ(f.notices.question_defaults(), std::vector<Answer>{Answer::yes});
        EXPECT_EQ(first_column(sheet), c.copied);
        EXPECT_TRUE(f.control<QLabel>("labelStreamedExport")->isHidden());

        // Streaming goes on from the copy's end, and the next copy asks nothing.
        const std::size_t exported_before = f.exported.size();
        f.meter.add_measurement(taken_at(4));
        f.download();
        EXPECT_GT(f.exported.size(), exported_before);
        f.control<QPushButton>("buttonCopy")->click();
        w.wait_for_exports();
        EXPECT_EQ(f.notices.questions().size(), 1u);
    }
}

// The question lets the intake run: a measurement refused while it stands is copied with the others.
TEST(CopyToExcel, AMeasurementRefusedWhileTheQuestionStandsIsCopiedWithTheMissedOnes)
{
    WindowFixture f;
    stream_until_paused(f);
    guiMain& w = *f.window;
    MemorySheet sheet;
    ExportsTo exports(sheet);
    f.copies_go_to(exports);
    f.notices.answer_questions(true);
    f.notices.while_asked = [&f](const RecordedBox&) {
        f.meter.add_measurement(taken_at(5));
        f.download();
    };
    f.control<QPushButton>("buttonCopy")->click();
    w.wait_for_exports();
    EXPECT_EQ(first_column(sheet), (QStringList{"2024-03-01 09:02:00", "2024-03-01 09:03:00", "2024-03-01 09:05:00"}));
}

// A measurement refused while the copy runs is not in it: it is streamed right after it.
TEST(CopyToExcel, AMeasurementRefusedWhileTheCopyRunsFollowsTheCopy)
{
    WindowFixture f;
    stream_until_paused(f);
    guiMain& w = *f.window;
    MemorySheet sheet;
    ExportsTo exports(sheet);
    std::mutex hung;
    std::unique_lock hang(hung);
    f.reach_copy_sheet = [&hung, obtain = exports.obtain()] {
        std::lock_guard wait(hung);
        return obtain();
    };
    f.control<QPushButton>("buttonCopy")->click();
    f.meter.add_measurement(taken_at(5));
    f.control<QPushButton>("buttonAcquire")->click();
    f.tick();
    w.insert_data();
    ASSERT_EQ(f.rows(), 5);
    const std::size_t exported_before = f.exported.size();
    hang.unlock();
    w.wait_for_exports();
    // The copy's end streams what it missed: a second round of exports.
    w.wait_for_exports();

    EXPECT_EQ(first_column(sheet), (QStringList{"2024-03-01 09:02:00", "2024-03-01 09:03:00"}));
    ASSERT_EQ(f.exported.size(), exported_before + 1);
    EXPECT_EQ(f.exported.back().front(), "2024-03-01 09:05:00");
    EXPECT_TRUE(f.control<QLabel>("labelStreamedExport")->isHidden());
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

namespace {
// The paused line with its count is long: it stays inside the window, clear of the status and of
// "Clear List", where it had run off the window's bottom under the status.
TEST(CopyToExcel, ThePausedLineWithItsCountStaysInsideTheWindowClearOfTheOtherControls)
{
    WindowFixture f;
    f.ports.set_measurement_interval(std::chrono::hours(1));
    f.meter.add_measurements({taken_at(0), taken_at(1)});
    f.start_program();
    f.root.show();
    f.control<QCheckBox>("chkAuto")->click();
    f.during_export = [](const RowTexts&) {
        throw std::runtime_error("the spreadsheet program did not answer within 10 s, so the export was given up; "
                                 "check that it is not busy or stopped, then try again");
    };
    f.download();

    const QLabel* line = f.control<QLabel>("labelStreamedExport");
    ASSERT_FALSE(line->isHidden());
    const QWidget* body = line->parentWidget();
    EXPECT_TRUE(body->rect().contains(line->geometry())) << "cut off by the window";
    for (const char* name : {"labelStatus", "label_connection", "clearButton", "FrameLower", "buttonCopy"}) {
        const QWidget* other = f.control<QWidget>(name);
        const QRect at(other->mapTo(body, QPoint(0, 0)), other->size());
        EXPECT_FALSE(line->geometry().intersects(at)) << name;
    }
}
}
