// An Excel that does not answer: the stand-in holds its next cell write for 20 s. The export is
// given up within its bound while Excel still holds the call, the caller is never held, a copy
// asked for meanwhile is not stuck behind the held call, the program's end does not wait for
// Excel, and once Excel answers a later copy writes every record.

#include "excel_export_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {
using namespace std::chrono_literals;

constexpr auto BOUND = 5s;
const std::wstring HOLD_SECONDS = L"20";
// Long enough to outlast the end of the queue, short enough to let the stand-in end soon after.
const std::wstring SHORT_HOLD_SECONDS = L"6";
// Well past the hold and the bound, for Wine to start COM and the stand-in to answer.
constexpr auto OUTCOME_LIMIT = 60s;

// The held call is the first cell write; the record shows the alignment before it.
const std::string ALIGNED_BEFORE_THE_HELD_WRITE = "align 4 4 -4131";
const std::string THE_HELD_WRITE = "cell 4 4 VT_BSTR 2026-03-14 09:26:53";
const std::string THE_CELL_OF_THE_HELD_WRITE = "call Application ActiveCell get ok";

const std::vector<std::string> TWO_RECORDS_FROM_D4{"active 6 4", "cell 4 4 VT_BSTR 2026-03-14 09:26:53",
    "cell 4 5 VT_BSTR 1.23E+05", "cell 4 6 VT_BSTR 60", "cell 4 7 VT_BSTR 100", "cell 5 4 VT_BSTR 2026-03-14 09:27:10",
    "cell 5 5 VT_BSTR 4.56E-01", "cell 5 6 VT_BSTR 15", "cell 5 7 VT_BSTR 0.0001", "width 4 19", "align 4 4 -4131",
    "align 5 4 -4131"};

class UnansweredExcel : public ExcelStandInTest {
protected:
    void start_holding(const std::wstring& seconds) { start_excel({L"--hold-seconds", seconds, L"--active", L"D4"}); }

    // A stand-in that still holds its call is let answer first, so that it ends as Excel would.
    void TearDown() override
    {
        if (excel)
            record_comes_to_hold(THE_HELD_WRITE, OUTCOME_LIMIT);
        ExcelStandInTest::TearDown();
    }

    // Waits, up to `limit`, until the record's last call is `line`.
    bool last_call_comes_to_be(const std::string& line, std::chrono::milliseconds limit) const
    {
        const auto give_up = std::chrono::steady_clock::now() + limit;
        do {
            std::string last;
            for (const std::string& recorded : excel->record_lines())
                if (recorded.rfind("call ", 0) == 0)
                    last = recorded;
            if (last == line)
                return true;
            Sleep(standin_process::poll_ms);
        } while (std::chrono::steady_clock::now() < give_up);
        return false;
    }

    bool excel_answered() const
    {
        const std::vector<std::string> lines = sheet();
        return std::find(lines.begin(), lines.end(), THE_HELD_WRITE) != lines.end();
    }
};

bool given_up(const std::optional<ExportOutcome>& outcome)
{
    return outcome && outcome->problem.find("did not answer within 5 s") != std::string::npos;
}

TEST_F(UnansweredExcel, TheCopyIsGivenUpInTimeAndALaterOneWritesOnceExcelAnswers)
{
    start_holding(HOLD_SECONDS);
    ASSERT_FALSE(HasFatalFailure());
    ExportRun run(BOUND);
    run.queue.copy(job_of(TWO_RECORDS));
    EXPECT_EQ(run.outcomes_told(), 0u) << "asking for a copy waited for the export";
    ASSERT_TRUE(record_comes_to_hold(ALIGNED_BEFORE_THE_HELD_WRITE, OUTCOME_LIMIT));
    // The operator presses "Copy to Excel" again while Excel holds the first copy's call.
    run.queue.copy(job_of(TWO_RECORDS));

    const auto first = run.outcome(1, OUTCOME_LIMIT);
    EXPECT_TRUE(given_up(first)) << (first ? first->problem : "no outcome");
    EXPECT_FALSE(excel_answered()) << "the first copy was reported only once Excel had answered";
    const auto second = run.outcome(2, OUTCOME_LIMIT);
    EXPECT_TRUE(given_up(second)) << (second ? second->problem : "no outcome");
    EXPECT_FALSE(excel_answered()) << "the second copy waited behind the held call";

    ASSERT_TRUE(record_comes_to_hold(THE_HELD_WRITE, OUTCOME_LIMIT)) << "Excel never answered the held call";
    run.queue.copy(job_of(TWO_RECORDS));
    const auto third = run.outcome(3, OUTCOME_LIMIT);
    ASSERT_TRUE(third.has_value());
    EXPECT_EQ(third->problem, "");
    EXPECT_EQ(sheet(), TWO_RECORDS_FROM_D4) << "the given-up copies wrote no more than the held cell";
}

// The window's end ends its export queue: that must not wait for Excel to answer.
TEST_F(UnansweredExcel, EndingTheQueueDoesNotWaitForExcel)
{
    start_holding(SHORT_HOLD_SECONDS);
    ASSERT_FALSE(HasFatalFailure());
    auto run = std::make_unique<ExportRun>(BOUND);
    run->queue.copy(job_of(TWO_RECORDS));
    ASSERT_TRUE(record_comes_to_hold(ALIGNED_BEFORE_THE_HELD_WRITE, OUTCOME_LIMIT));
    run.reset();
    EXPECT_FALSE(excel_answered()) << "the queue's end waited for Excel's answer";
}

// Excel closed while it held a call: the copy says what it was doing and what to do.
TEST_F(UnansweredExcel, ExcelClosedDuringACopySaysWhatWasBeingDoneAndWhatToDo)
{
    start_holding(HOLD_SECONDS);
    ASSERT_FALSE(HasFatalFailure());
    ExportRun run(OUTCOME_LIMIT);
    run.queue.copy(job_of(TWO_RECORDS));
    ASSERT_TRUE(record_comes_to_hold(ALIGNED_BEFORE_THE_HELD_WRITE, OUTCOME_LIMIT));
    // The write asks for the active cell, then sets its value: that is the call held.
    ASSERT_TRUE(last_call_comes_to_be(THE_CELL_OF_THE_HELD_WRITE, OUTCOME_LIMIT));
    excel.reset();
    const auto outcome = run.outcome(1, OUTCOME_LIMIT);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->problem,
        "Excel was closed while writing the active cell: start Excel, open a workbook, click the cell where the "
        "measurements should start, and try again");
}
}
