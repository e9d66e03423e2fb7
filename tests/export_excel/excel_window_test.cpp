// The window's own export into the stand-in for Excel while Excel holds a call: the window is not
// held, the streamed export is given up and the line under the status says so, the measurements
// stay in the table and the backup file, and once Excel answers "Copy to Excel" writes them all.

#include "excel_export_fixture.h"
#include "tests/window/window_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <string>

namespace {
using namespace std::chrono_literals;

constexpr auto BOUND = 3s;
// Longer than the bound, short enough for the stand-in to answer soon after.
const std::wstring HOLD_SECONDS = L"8";
constexpr auto ANSWER_LIMIT = 60s;
const std::string THE_HELD_WRITE = "cell 4 4 VT_BSTR 2024-03-01 09:00:00";

class ExcelWindow : public ExcelStandInTest {};

int backup_measurement_lines(const WindowFixture& f)
{
    int count = 0;
    for (const QString& line : f.backup_text().split('\n', Qt::SkipEmptyParts))
        count += line.endsWith(',');
    return count;
}

TEST_F(ExcelWindow, AStreamedExportExcelHoldsIsGivenUpAndACopyWritesEverythingOnceExcelAnswers)
{
    start_excel({L"--hold-seconds", HOLD_SECONDS, L"--active", L"D4"});
    ASSERT_FALSE(HasFatalFailure());
    WindowFixture f;
    f.meter.add_measurements({taken_at(0), taken_at(1), taken_at(2)});
    f.start();
    // The program's own export, into the running Excel.
    WindowSeams seams(&f.notices, &f.clock, f.folder.path());
    seams.export_bound = BOUND;
    f.window = std::make_unique<guiMain>(&f.root, f.state, std::move(seams));
    f.control<QCheckBox>("chkAuto")->click();
    f.download();

    EXPECT_EQ(f.rows(), 3);
    EXPECT_EQ(backup_measurement_lines(f), 3);
    EXPECT_TRUE(f.notices.boxes().empty());
    const QLabel* paused_line = f.control<QLabel>("labelStreamedExport");
    EXPECT_FALSE(paused_line->isHidden());
    EXPECT_TRUE(paused_line->text().startsWith(
        "Not streaming to the spreadsheet: the spreadsheet program did not answer within 3 s"))
        << paused_line->text().toStdString();

    ASSERT_TRUE(record_comes_to_hold(THE_HELD_WRITE, ANSWER_LIMIT)) << "Excel never answered the held call";
    f.control<QPushButton>("buttonCopy")->click();
    f.window->wait_for_exports();
    EXPECT_TRUE(f.notices.boxes().empty()) << f.notices.boxes().front().text;
    EXPECT_TRUE(paused_line->isHidden());
    const std::vector<std::string> want{"active 7 4", "cell 4 4 VT_BSTR 2024-03-01 09:00:00",
        "cell 4 5 VT_BSTR 1.00E+05", "cell 4 6 VT_BSTR 15", "cell 4 7 VT_BSTR 10",
        "cell 5 4 VT_BSTR 2024-03-01 09:01:00", "cell 5 5 VT_BSTR 1.00E+05", "cell 5 6 VT_BSTR 15",
        "cell 5 7 VT_BSTR 10", "cell 6 4 VT_BSTR 2024-03-01 09:02:00", "cell 6 5 VT_BSTR 1.00E+05",
        "cell 6 6 VT_BSTR 15", "cell 6 7 VT_BSTR 10", "width 4 19", "align 4 4 -4131", "align 5 4 -4131",
        "align 6 4 -4131"};
    EXPECT_EQ(sheet(), want);
}
}
