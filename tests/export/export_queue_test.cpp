// The export queue: exports one at a time in order, the pause after a failed streamed export, and
// a spreadsheet program that does not answer given up.

#include "export/export_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {
using namespace std::chrono_literals;

// A job of one row, named by its first text.
ExportJob job_named(const QString& name) { return {ExportKind::copy, {{name, {}, {}, {}}}, {}}; }

QString name_of(const ExportJob& job) { return job.rows.front()[0]; }

// What the queue ran and reported, in order; "fail" in a job's name makes it fail.
struct Recorder {
    std::mutex mutex;
    std::vector<std::string> ran;
    std::vector<std::string> reported;

    void run(const ExportJob& job)
    {
        const QString name = name_of(job);
        {
            std::lock_guard lock(mutex);
            ran.push_back(name.toStdString());
        }
        if (name.contains(QStringLiteral("fail")))
            throw std::runtime_error("no spreadsheet");
    }
    void report(const ExportOutcome& outcome)
    {
        std::lock_guard lock(mutex);
        const char* kind = outcome.kind == ExportKind::copy ? "copy" : "streamed";
        std::string line = std::string(kind) + (outcome.problem.empty() ? " ok" : " failed: " + outcome.problem);
        if (outcome.records_missed > 0)
            line += ", " + std::to_string(outcome.records_missed) + " records missed";
        reported.push_back(line);
    }
};

TEST(ExportQueue, ExportsRunInOrderAndAFailedStreamedOnePausesTheStreamedOnesUntilACopySucceeds)
{
    Recorder recorder;
    std::mutex gate;
    std::unique_lock closed(gate);
    ExportQueue queue(
        [&](const ExportJob& job) {
            if (name_of(job) == "first")
                std::lock_guard wait(gate);
            recorder.run(job);
        },
        [] {}, [&](const ExportOutcome& outcome) { recorder.report(outcome); });

    // Queued while the first one runs, so the failure meets the streamed ones still waiting.
    queue.copy(job_named("first"));
    EXPECT_TRUE(queue.stream(job_named("streamed 1")));
    EXPECT_TRUE(queue.stream(job_named("streamed fail")));
    EXPECT_TRUE(queue.stream(job_named("streamed 2, let go")));
    queue.copy(job_named("copy fail"));
    ExportJob two_records = job_named("streamed 3 and 4, let go");
    two_records.rows.push_back(two_records.rows.front());
    EXPECT_TRUE(queue.stream(two_records));
    closed.unlock();
    queue.wait_until_idle();

    EXPECT_TRUE(queue.streaming_paused());
    EXPECT_FALSE(queue.stream(job_named("streamed 5, refused")));
    queue.copy(job_named("copy"));
    queue.wait_until_idle();
    EXPECT_FALSE(queue.streaming_paused());
    EXPECT_TRUE(queue.stream(job_named("streamed 6")));
    queue.wait_until_idle();

    EXPECT_EQ(recorder.ran,
        (std::vector<std::string>{"first", "streamed 1", "streamed fail", "copy fail", "copy", "streamed 6"}));
    // The failed one and the three records let go with it never reached the spreadsheet.
    EXPECT_EQ(recorder.reported,
        (std::vector<std::string>{"copy ok", "streamed ok", "streamed failed: no spreadsheet, 4 records missed",
            "copy failed: no spreadsheet", "copy ok", "streamed ok"}));
}

// The program's calls into a spreadsheet program that hangs return only when the connection is
// dropped; the export then ends with the reason, and the next one runs on a connection of its own.
// A spreadsheet program's call that returns only once the queue drops the connection.
struct HangUntilDropped {
    std::mutex mutex;
    std::condition_variable dropped_signal;
    int drops = 0;

    [[noreturn]] void hang()
    {
        std::unique_lock lock(mutex);
        dropped_signal.wait(lock, [&] { return drops > 0; });
        throw std::runtime_error("the connection was dropped");
    }
    void drop()
    {
        std::lock_guard lock(mutex);
        ++drops;
        dropped_signal.notify_all();
    }
};

TEST(ExportQueue, AnExportThatIsNotAnsweredWithinTheBoundIsGivenUpAndTheConnectionDropped)
{
    Recorder recorder;
    HangUntilDropped call;
    ExportQueue queue(
        [&](const ExportJob& job) {
            recorder.run(job);
            if (name_of(job) == "hangs")
                call.hang();
        },
        [&] { call.drop(); }, [&](const ExportOutcome& outcome) { recorder.report(outcome); }, 50ms);

    EXPECT_TRUE(queue.stream(job_named("hangs")));
    queue.copy(job_named("next"));
    queue.wait_until_idle();

    EXPECT_EQ(call.drops, 1);
    EXPECT_EQ(recorder.ran, (std::vector<std::string>{"hangs", "next"}));
    ASSERT_EQ(recorder.reported.size(), 2u);
    EXPECT_EQ(recorder.reported[0].rfind("streamed failed: the spreadsheet program did not answer within", 0), 0u)
        << recorder.reported[0];
    EXPECT_EQ(recorder.reported[1], "copy ok");
}

// The bound is on each wait for an answer: an export that takes many times the bound, with the
// spreadsheet program answering all along, is not given up; one that stops answering is.
TEST(ExportQueue, AnExportThatKeepsBeingAnsweredIsNotGivenUp)
{
    constexpr auto BOUND = 500ms;
    constexpr auto BETWEEN_ANSWERS = 5ms;
    // Twice the bound in all.
    constexpr int ANSWERS = 200;
    Recorder recorder;
    HangUntilDropped call;
    ExportQueue queue(
        [&](const ExportJob& job) {
            recorder.run(job);
            for (int answer = 0; answer < ANSWERS; ++answer) {
                std::this_thread::sleep_for(BETWEEN_ANSWERS);
                spreadsheet_answered();
            }
            if (name_of(job) == "then hangs")
                call.hang();
        },
        [&] { call.drop(); }, [&](const ExportOutcome& outcome) { recorder.report(outcome); }, BOUND);

    queue.copy(job_named("answered"));
    queue.copy(job_named("then hangs"));
    queue.wait_until_idle();

    EXPECT_EQ(call.drops, 1);
    ASSERT_EQ(recorder.reported.size(), 2u);
    EXPECT_EQ(recorder.reported[0], "copy ok");
    EXPECT_EQ(recorder.reported[1].rfind("copy failed: the spreadsheet program did not answer within", 0), 0u)
        << recorder.reported[1];
}
}
