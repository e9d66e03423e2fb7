// "Copy to Excel" as the program runs it (the export queue, `transfer`, the Excel backend) into
// the stand-in for Excel under Wine, with the program's bound: the median of 5 copies of 100 and
// of 999 records, and this process's working set and private bytes after 200 copies (the rest
// of 10 records each, since a call to Excel under Wine is slow) against after the first. The
// stand-in keeps no record here, so the times are the export's and COM's, not the record file's.
// Every copy must succeed for the figures to count.
//
// Usage (from a Windows build): build-windows/wine_run.sh build-windows/bench/excel/excel_export_figures.exe

#include "testbed/bench_figures.h"
#include "testbed/excel_standin/standin_process.h"
#include "export/export_queue.h"
#include "export/sheet_connection.h"

#include <QString>

#include <windows.h>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <psapi.h>
#include <string>
#include <vector>

namespace {
constexpr int SMALL = 100;
constexpr int LARGE = 999;
constexpr int FEW = 10;
constexpr int TIMED_COPIES = 5;
constexpr int COPIES_FOR_MEMORY = 200;
constexpr double BYTES_PER_MB = 1024.0 * 1024.0;

// Each line as soon as it is known: the figures take minutes.
template <typename... Values>
void say(const char* format, Values... values)
{
    std::printf(format, values...);
    std::fflush(stdout);
}

std::vector<RowTexts> records(int count)
{
    std::vector<RowTexts> rows;
    for (int k = 0; k < count; ++k)
        rows.push_back({QStringLiteral("2026-03-14 09:%1:00").arg(k % 60, 2, 10, QLatin1Char('0')),
            QStringLiteral("1.%1E+05").arg(k % 100, 2, 10, QLatin1Char('0')), QStringLiteral("60"),
            QStringLiteral("100")});
    return rows;
}

// The program's queue, one copy at a time, waited for.
class Copies {
public:
    Copies()
        : queue_([this](const ExportJob& job) { run_transfer(connection_, job); }, drop_spreadsheet_connection,
            [this](const ExportOutcome& outcome) { told(outcome); })
    {
    }

    // Milliseconds from asking for the copy to its outcome; false in `landed` when it failed.
    double copy(const std::vector<RowTexts>& values, bool& landed)
    {
        const auto start = SteadyClock::now();
        queue_.copy({ExportKind::copy, values, {}});
        std::unique_lock lock(mutex_);
        told_.wait(lock, [this] { return outcome_.has_value(); });
        const double took = milliseconds_since(start);
        if (!outcome_->problem.empty()) {
            say("a copy failed: %s\n", outcome_->problem.c_str());
            landed = false;
        }
        outcome_.reset();
        return took;
    }

private:
    void told(const ExportOutcome& outcome)
    {
        std::lock_guard lock(mutex_);
        outcome_ = outcome;
        told_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable told_;
    std::optional<ExportOutcome> outcome_;
    SheetConnection connection_;
    ExportQueue queue_;
};

double median_copy(Copies& copies, const std::vector<RowTexts>& values, bool& landed)
{
    std::vector<double> times;
    for (int run = 0; run < TIMED_COPIES; ++run)
        times.push_back(copies.copy(values, landed));
    return median(times);
}

struct Memory {
    double working_set_mb = 0;
    double private_mb = 0;
};

Memory memory_now()
{
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
    return {counters.WorkingSetSize / BYTES_PER_MB, counters.PrivateUsage / BYTES_PER_MB};
}
}

int main()
{
    StandIn excel(folder_of_this_program() + TESMAR_STANDIN_FROM_FIGURES, {}, StandIn::Recording::off);
    if (!excel.started() || !excel.ready()) {
        std::printf("the stand-in for Excel did not start (error %lu)\n", GetLastError());
        return 1;
    }
    bool landed = true;
    {
        Copies copies;
        const std::vector<RowTexts> small = records(SMALL);
        const std::vector<RowTexts> large = records(LARGE);
        const double first = copies.copy(small, landed);
        const Memory after_first = memory_now();
        say("first copy, %d records, attaching to Excel: %.1f ms\n", SMALL, first);
        say("%d records: median of %d copies %.1f ms\n", SMALL, TIMED_COPIES, median_copy(copies, small, landed));
        say("%d records: median of %d copies %.1f ms\n", LARGE, TIMED_COPIES, median_copy(copies, large, landed));
        const std::vector<RowTexts> few = records(FEW);
        for (int copied = 1 + 2 * TIMED_COPIES; copied < COPIES_FOR_MEMORY; ++copied)
            copies.copy(few, landed);
        const Memory after_last = memory_now();
        say("working set: %.1f MB after the first copy, %.1f MB after %d (%+.1f MB)\n", after_first.working_set_mb,
            after_last.working_set_mb, COPIES_FOR_MEMORY, after_last.working_set_mb - after_first.working_set_mb);
        // Wine leaves PrivateUsage at 0.
        if (after_last.private_mb > 0)
            say("private bytes: %.1f MB after the first copy, %.1f MB after %d (%+.1f MB)\n", after_first.private_mb,
                after_last.private_mb, COPIES_FOR_MEMORY, after_last.private_mb - after_first.private_mb);
        else
            say("private bytes: not reported by this system\n");
    }
    excel.close_input();
    say(landed ? "every copy was written\n" : "some copies failed: the figures do not count\n");
    return landed ? 0 : 1;
}
