#pragma once
// The program's export to Excel run as the window runs it: the export queue, `transfer` and the
// Excel backend, against the stand-in for Excel that each test starts with its options and whose
// record it reads back.

#include "testbed/excel_standin/standin_process.h"
#include "testbed/export_records.h"
#include "export/export_queue.h"
#include "export/sheet_connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

inline ExportJob job_of(const std::vector<RowTexts>& rows, const ColumnLayout& layout = {})
{
    return {ExportKind::copy, rows, layout};
}

// The record's lines that say what the sheet holds, in its order: cells, widths, alignments and the
// active cell (counted from 1, as Excel counts).
inline std::vector<std::string> sheet_lines(const std::vector<std::string>& record)
{
    std::vector<std::string> lines;
    for (const std::string& line : record)
        for (const char* start : {"active ", "cell ", "width ", "align "})
            if (line.rfind(start, 0) == 0)
                lines.push_back(line);
    return lines;
}

// The stand-in started by the test, ended with it.
class ExcelStandInTest : public ::testing::Test {
protected:
    // Fails the test when the stand-in does not come up as the running Excel.
    void start_excel(const std::vector<std::wstring>& options)
    {
        excel = std::make_unique<StandIn>(folder_of_this_program() + TESMAR_STANDIN_FROM_TESTS, options);
        ASSERT_TRUE(excel->started()) << "excel_standin.exe did not start: error " << GetLastError();
        ASSERT_TRUE(excel->ready()) << "excel_standin.exe did not say it was ready";
    }

    // A stand-in ended by its input revokes its registration; one killed would leave it behind for
    // the next test to find. One that holds a call ends once it has answered.
    void TearDown() override
    {
        if (!excel)
            return;
        excel->close_input();
        EXPECT_EQ(excel->exit_code(), 0u) << "the stand-in did not end when its input closed";
    }

    std::vector<std::string> sheet() const { return sheet_lines(excel->record_lines()); }

    // Waits, up to `limit`, until the record holds `line`.
    bool record_comes_to_hold(const std::string& line, std::chrono::milliseconds limit) const
    {
        const auto give_up = std::chrono::steady_clock::now() + limit;
        do {
            for (const std::string& recorded : excel->record_lines())
                if (recorded == line)
                    return true;
            Sleep(standin_process::poll_ms);
        } while (std::chrono::steady_clock::now() < give_up);
        return false;
    }

    std::unique_ptr<StandIn> excel;
};

// The export queue as the window makes it, with the connection it keeps, its outcomes collected.
class ExportRun {
    std::mutex mutex_;
    std::condition_variable outcome_told_;
    std::vector<ExportOutcome> outcomes_;
    SheetConnection connection_;

public:
    explicit ExportRun(std::chrono::milliseconds bound = ExportQueue::ANSWER_BOUND)
        : queue([this](const ExportJob& job) { run_transfer(connection_, job); }, drop_spreadsheet_connection,
            [this](const ExportOutcome& outcome) { told(outcome); }, bound)
    {
    }

    // Waits, up to `limit`, for the nth outcome (counting from 1); an empty problem means written.
    std::optional<ExportOutcome> outcome(std::size_t n, std::chrono::milliseconds limit)
    {
        std::unique_lock lock(mutex_);
        if (!outcome_told_.wait_for(lock, limit, [&] { return outcomes_.size() >= n; }))
            return std::nullopt;
        return outcomes_[n - 1];
    }

    std::size_t outcomes_told()
    {
        std::lock_guard lock(mutex_);
        return outcomes_.size();
    }

    // Declared after what its threads use, so that it ends first.
    ExportQueue queue;

private:
    void told(const ExportOutcome& outcome)
    {
        std::lock_guard lock(mutex_);
        outcomes_.push_back(outcome);
        outcome_told_.notify_all();
    }
};
