#pragma once
// Exports run here, off the window's thread: one at a time, in the order asked for, each with the
// values and the layout as they stood when it was asked for, so the window goes on taking in
// measurements while the spreadsheet program works or hangs. A spreadsheet program that does not
// answer a call within the bound (counted from its last answer) is given up: the export ends with that reason, the
// connection is dropped (so the call waiting on it returns) and the next export connects afresh.
//
// A streamed export that fails pauses the streamed exports: those waiting are let go and later
// ones are refused, since the spreadsheet's active cell is no longer where the next record
// belongs. The next copy that succeeds resumes them.

#include "export/row_texts.h"
#include "export/sheet_connection.h"
#include "link/column_layout.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// "Copy to Excel", or one measurement streamed in while "Auto Connect" is ticked.
enum class ExportKind { copy, streamed };

struct ExportJob {
    ExportKind kind = ExportKind::copy;
    // As the table shows them.
    std::vector<RowTexts> rows;
    // The window's fill direction and column switches, as they stood when the export was asked for.
    ColumnLayout layout;

    int record_count() const { return static_cast<int>(rows.size()); }
};

// How an export ended: `problem` is empty when it succeeded.
struct ExportOutcome {
    ExportKind kind = ExportKind::copy;
    std::string problem;
    // A failed streamed export: its records and those of the streamed exports let go with it,
    // none of which reached the spreadsheet.
    int records_missed = 0;
};

// The program's export: `transfer` with the job's rows and layout.
void run_transfer(SheetConnection& connection, const ExportJob& job);

// Told on a queue's thread each time the spreadsheet program has answered a call of the export under
// way: its bound starts again. Does nothing on any other thread.
void spreadsheet_answered();

class ExportQueue {
public:
    // Performs one export; a failure is thrown as std::exception.
    using Run = std::function<void(const ExportJob& job)>;
    // Drops the connection to the spreadsheet program, so that a call waiting on it returns.
    using Drop = std::function<void()>;
    // Told each export's outcome, in order, on a thread of the queue.
    using Report = std::function<void(const ExportOutcome& outcome)>;

    // How long the spreadsheet program may take to answer, from the export's start or its last answer.
    static constexpr std::chrono::milliseconds ANSWER_BOUND{10'000};

    ExportQueue(Run run, Drop drop, Report report, std::chrono::milliseconds bound = ANSWER_BOUND);
    // Lets go of the exports still waiting; one under way is ended by dropping the connection.
    ~ExportQueue();
    ExportQueue(const ExportQueue&) = delete;
    ExportQueue& operator=(const ExportQueue&) = delete;

    void copy(ExportJob job);
    // Queues a streamed export; false, and nothing queued, while streamed exports are paused.
    bool stream(ExportJob job);
    bool streaming_paused() const;
    // Waits until every export asked for has ended and its outcome has been reported.
    void wait_until_idle();
    // The export under way was answered (spreadsheet_answered).
    void answered();

private:
    struct Running {
        ExportKind kind;
        int record_count;
        std::chrono::steady_clock::time_point deadline;
        bool given_up = false;
    };

    void enqueue(ExportJob job);
    void work();
    void watch();
    std::string perform(const ExportJob& job) const;
    // Called with the lock held: what an outcome changes in the queue, and the records a failed
    // streamed export leaves out.
    void settle(ExportOutcome& outcome, int record_count);
    void report_unlocked(std::unique_lock<std::mutex>& lock, const ExportOutcome& outcome);

    const Run run_;
    const Drop drop_;
    const Report report_;
    const std::chrono::milliseconds bound_;

    mutable std::mutex mutex_;
    std::condition_variable job_waiting_;
    std::condition_variable running_changed_;
    std::condition_variable idle_;
    std::deque<ExportJob> jobs_;
    std::optional<Running> running_;
    int reports_under_way_ = 0;
    // A given-up export's connection is being dropped.
    bool dropping_ = false;
    bool streaming_paused_ = false;
    bool stopping_ = false;
    std::thread worker_;
    std::thread watcher_;
};
