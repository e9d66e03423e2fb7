// "Copy to Excel" as the program runs it, against the stand-in for Excel: the cells, widths,
// alignments and active cell it leaves, in both fills and with columns switched off, at the
// sheet's edges, and the program's messages when the sheet cannot be written or Excel is not there.

#include "excel_export_fixture.h"

#include <string>
#include <vector>

namespace {
using namespace std::chrono_literals;

// Long enough for Wine to start COM and the stand-in to answer a few dozen calls.
constexpr auto EXPORT_LIMIT = 60s;

class ExcelExport : public ExcelStandInTest {};

struct Case {
    const char* name;
    std::vector<std::wstring> options;
    ColumnLayout layout;
    // Empty when the export succeeds; else a part of its message.
    std::string problem;
    // The sheet afterwards, as the record lists it (rows and columns counted from 1: D4 is 4 4).
    std::vector<std::string> sheet;
};

const ColumnLayout VERTICAL{};
const ColumnLayout HORIZONTAL{Fill::horizontal};
const ColumnLayout ONLY_RESISTANCE_AND_PERIOD_DOWN{Fill::vertical, false, true, false};
const ColumnLayout ONLY_RESISTANCE_AND_PERIOD_ACROSS{Fill::horizontal, false, true, false};
const ColumnLayout ONLY_RESISTANCE_DOWN{Fill::vertical, false, false, false};
const ColumnLayout DATE_AND_VOLTAGE_DOWN{Fill::vertical, true, false, true};

const Case CASES[] = {
    {"vertical fill, every column, from D4", {L"--active", L"D4"}, VERTICAL, "",
        {"active 6 4", "cell 4 4 VT_BSTR 2026-03-14 09:26:53", "cell 4 5 VT_BSTR 1.23E+05", "cell 4 6 VT_BSTR 60",
            "cell 4 7 VT_BSTR 100", "cell 5 4 VT_BSTR 2026-03-14 09:27:10", "cell 5 5 VT_BSTR 4.56E-01",
            "cell 5 6 VT_BSTR 15", "cell 5 7 VT_BSTR 0.0001", "width 4 19", "align 4 4 -4131", "align 5 4 -4131"}},
    {"horizontal fill, every column, from D4", {L"--active", L"D4"}, HORIZONTAL, "",
        {"active 4 6", "cell 4 4 VT_BSTR 2026-03-14 09:26:53", "cell 4 5 VT_BSTR 2026-03-14 09:27:10",
            "cell 5 4 VT_BSTR 1.23E+05", "cell 5 5 VT_BSTR 4.56E-01", "cell 6 4 VT_BSTR 60", "cell 6 5 VT_BSTR 15",
            "cell 7 4 VT_BSTR 100", "cell 7 5 VT_BSTR 0.0001", "width 4 19", "width 5 19", "align 4 4 -4131",
            "align 4 5 -4131"}},
    // Narrow columns show which ones the export widens: the resistance's to 8, in column 0 here.
    {"vertical fill without date and voltage, narrow columns", {L"--active", L"D4", L"--width-of-standard", L"6"},
        ONLY_RESISTANCE_AND_PERIOD_DOWN, "",
        {"active 6 4", "cell 4 4 VT_BSTR 1.23E+05", "cell 4 5 VT_BSTR 60", "cell 5 4 VT_BSTR 4.56E-01",
            "cell 5 5 VT_BSTR 15", "width 4 8", "align 4 4 -4131", "align 5 4 -4131"}},
    {"horizontal fill without date and voltage", {L"--active", L"D4"}, ONLY_RESISTANCE_AND_PERIOD_ACROSS, "",
        {"active 4 6", "cell 4 4 VT_BSTR 1.23E+05", "cell 4 5 VT_BSTR 4.56E-01", "cell 5 4 VT_BSTR 60",
            "cell 5 5 VT_BSTR 15", "width 4 14", "width 5 14", "align 4 4 -4131", "align 4 5 -4131"}},
    {"vertical fill of the resistance alone", {L"--active", L"B2"}, ONLY_RESISTANCE_DOWN, "",
        {"active 4 2", "cell 2 2 VT_BSTR 1.23E+05", "cell 3 2 VT_BSTR 4.56E-01", "align 2 2 -4131", "align 3 2 -4131"}},
    {"vertical fill of date and voltage, no cell skipped", {L"--active", L"A1"}, DATE_AND_VOLTAGE_DOWN, "",
        {"active 3 1", "cell 1 1 VT_BSTR 2026-03-14 09:26:53", "cell 1 2 VT_BSTR 1.23E+05", "cell 1 3 VT_BSTR 100",
            "cell 2 1 VT_BSTR 2026-03-14 09:27:10", "cell 2 2 VT_BSTR 4.56E-01", "cell 2 3 VT_BSTR 0.0001",
            "width 1 19", "align 1 1 -4131", "align 2 1 -4131"}},
    // A fill that ends on the last row or column has no next start cell: its last record's stays active.
    {"vertical fill onto the last row", {L"--rows", L"10", L"--active", L"D9"}, ONLY_RESISTANCE_DOWN, "",
        {"active 10 4", "cell 9 4 VT_BSTR 1.23E+05", "cell 10 4 VT_BSTR 4.56E-01", "align 9 4 -4131",
            "align 10 4 -4131"}},
    {"horizontal fill onto the last column", {L"--columns", L"8", L"--active", L"G2"},
        ONLY_RESISTANCE_AND_PERIOD_ACROSS, "",
        {"active 2 8", "cell 2 7 VT_BSTR 1.23E+05", "cell 2 8 VT_BSTR 4.56E-01", "cell 3 7 VT_BSTR 60",
            "cell 3 8 VT_BSTR 15", "width 7 14", "width 8 14", "align 2 7 -4131", "align 2 8 -4131"}},
    {"vertical fill past the last row", {L"--rows", L"10", L"--active", L"D10"}, VERTICAL,
        "Only 1 of the 2 records fit between cell D10 and the sheet's last row, so nothing was written: click a cell "
        "with room for them and try again.",
        {"active 10 4"}},
    {"horizontal fill past the last column", {L"--columns", L"8", L"--active", L"H2"}, HORIZONTAL,
        "Only 1 of the 2 records fit between cell H2 and the sheet's last column, so nothing was written",
        {"active 2 8"}},
    {"a record wider than the room to the last column", {L"--columns", L"8", L"--active", L"F2"}, VERTICAL,
        "No record fits between cell F2 and the sheet's last column", {"active 2 6"}},
    {"Excel's last row", {L"--active", L"A1048576"}, ONLY_RESISTANCE_DOWN, "Only 1 of the 2 records fit",
        {"active 1048576 1"}},
    {"a protected sheet", {L"--protected", L"--active", L"D4"}, VERTICAL,
        "The active sheet is protected: unprotect it in Excel (Review > Unprotect Sheet) or choose another sheet, "
        "then try again",
        {"active 4 4"}},
    {"no workbook open", {L"--no-workbook"}, VERTICAL,
        "Excel has no active cell: open a workbook in Excel, click the cell where the measurements should start, "
        "and try again",
        {"active 1 1"}},
};

TEST_F(ExcelExport, CopyToExcelWritesTheLayoutOfTheFillAndSwitchesOrSaysWhyNot)
{
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        TearDown();
        start_excel(c.options);
        if (HasFatalFailure())
            return;
        ExportRun run;
        run.queue.copy(job_of(TWO_RECORDS, c.layout));
        const auto outcome = run.outcome(1, EXPORT_LIMIT);
        ASSERT_TRUE(outcome.has_value()) << "no outcome reported";
        if (c.problem.empty())
            EXPECT_EQ(outcome->problem, "");
        else
            EXPECT_NE(outcome->problem.find(c.problem), std::string::npos) << outcome->problem;
        EXPECT_EQ(sheet(), c.sheet);
    }
}

// Streamed measurements, one export each, land in consecutive rows.
TEST_F(ExcelExport, StreamedRecordsFillConsecutiveRows)
{
    start_excel({L"--active", L"C3"});
    ASSERT_FALSE(HasFatalFailure());
    ExportRun run;
    const RowTexts records[] = {
        {"2026-03-14 09:26:53", "1.23E+05", "60", "100"},
        {"2026-03-14 09:27:10", "4.56E-01", "15", "0.0001"},
        {"2026-03-14 09:28:00", "7.89E+02", "30", "50"},
    };
    for (const RowTexts& record : records) {
        ExportJob job = job_of({record}, ONLY_RESISTANCE_DOWN);
        EXPECT_TRUE(run.queue.stream(job));
    }
    for (std::size_t n = 1; n <= 3; ++n) {
        const auto outcome = run.outcome(n, EXPORT_LIMIT);
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(outcome->problem, "") << "export " << n;
    }
    const std::vector<std::string> want{"active 6 3", "cell 3 3 VT_BSTR 1.23E+05", "cell 4 3 VT_BSTR 4.56E-01",
        "cell 5 3 VT_BSTR 7.89E+02", "align 3 3 -4131", "align 4 3 -4131", "align 5 3 -4131"};
    EXPECT_EQ(sheet(), want);
}

// Excel installed (its name registered) but not running.
TEST_F(ExcelExport, WithoutARunningExcelTheCopySaysToStartIt)
{
    start_excel({});
    ASSERT_FALSE(HasFatalFailure());
    excel->close_input();
    ASSERT_EQ(excel->exit_code(), 0u) << "the stand-in did not end";
    ExportRun run;
    run.queue.copy(job_of(TWO_RECORDS));
    const auto outcome = run.outcome(1, EXPORT_LIMIT);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->problem,
        "Excel is not running: start Excel, open a workbook, click the cell where the measurements should start, and "
        "try again");
}
}
