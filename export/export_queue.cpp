#include "export/export_queue.h"

#include "export/transferData.h"
#include "link/trace.h"

#include <exception>
#include <utility>

namespace {
// The queue whose export runs on this thread, for spreadsheet_answered().
thread_local ExportQueue* queue_of_this_thread = nullptr;

std::string not_answered(std::chrono::milliseconds bound)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(bound).count();
    return "the spreadsheet program did not answer within " + std::to_string(seconds)
        + " s, so the export was given up; check that it is not busy or stopped, then try again";
}

void trace_export(const ExportJob& job, const std::string& problem, std::chrono::steady_clock::duration took)
{
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
    trace_line(export_trace,
        std::string(job.kind == ExportKind::copy ? "Copy" : "Streamed export") + " of "
            + std::to_string(job.record_count()) + " record(s) ended after " + std::to_string(milliseconds)
            + " ms: " + (problem.empty() ? std::string("written") : problem));
}
}

void spreadsheet_answered()
{
    if (queue_of_this_thread)
        queue_of_this_thread->answered();
}

void run_transfer(SheetConnection& connection, const ExportJob& job) { transfer(connection, job.rows, job.layout); }

ExportQueue::ExportQueue(Run run, Drop drop, Report report, std::chrono::milliseconds bound)
    : run_(std::move(run))
    , drop_(std::move(drop))
    , report_(std::move(report))
    , bound_(bound)
{
    worker_ = std::thread([this] { work(); });
    watcher_ = std::thread([this] { watch(); });
}

ExportQueue::~ExportQueue()
{
    bool under_way = false;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
        under_way = running_.has_value();
        job_waiting_.notify_all();
        running_changed_.notify_all();
    }
    if (under_way)
        drop_();
    worker_.join();
    watcher_.join();
}

void ExportQueue::copy(ExportJob job)
{
    job.kind = ExportKind::copy;
    enqueue(std::move(job));
}

bool ExportQueue::stream(ExportJob job)
{
    job.kind = ExportKind::streamed;
    {
        std::lock_guard lock(mutex_);
        if (streaming_paused_)
            return false;
    }
    enqueue(std::move(job));
    return true;
}

bool ExportQueue::streaming_paused() const
{
    std::lock_guard lock(mutex_);
    return streaming_paused_;
}

void ExportQueue::wait_until_idle()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !running_ && reports_under_way_ == 0 && !dropping_; });
}

void ExportQueue::answered()
{
    std::lock_guard lock(mutex_);
    if (running_ && !running_->given_up)
        running_->deadline = std::chrono::steady_clock::now() + bound_;
}

void ExportQueue::enqueue(ExportJob job)
{
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    job_waiting_.notify_one();
}

void ExportQueue::work()
{
    queue_of_this_thread = this;
    std::unique_lock lock(mutex_);
    for (;;) {
        // The next export waits for the drop of a given-up one, or the drop would end it too.
        job_waiting_.wait(lock, [this] { return stopping_ || (!jobs_.empty() && !dropping_); });
        if (stopping_)
            return;
        const ExportJob job = std::move(jobs_.front());
        jobs_.pop_front();
        running_ = Running{job.kind, job.record_count(), std::chrono::steady_clock::now() + bound_};
        running_changed_.notify_all();

        lock.unlock();
        const auto started = std::chrono::steady_clock::now();
        ExportOutcome outcome{job.kind, perform(job)};
        trace_export(job, outcome.problem, std::chrono::steady_clock::now() - started);
        lock.lock();

        const bool given_up = running_->given_up;
        running_.reset();
        running_changed_.notify_all();
        // A given-up export was reported when it was given up.
        if (!given_up) {
            settle(outcome, job.record_count());
            report_unlocked(lock, outcome);
        }
        idle_.notify_all();
    }
}

// The spreadsheet program's calls cannot be cut short where they wait; dropping the connection
// makes them return.
void ExportQueue::watch()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        running_changed_.wait(lock, [this] { return stopping_ || (running_ && !running_->given_up); });
        if (stopping_)
            return;
        if (std::chrono::steady_clock::now() < running_->deadline) {
            running_changed_.wait_until(lock, running_->deadline);
            continue;
        }
        running_->given_up = true;
        ExportOutcome outcome{running_->kind, not_answered(bound_)};
        settle(outcome, running_->record_count);
        dropping_ = true;
        // Told before the drop lets the worker go on to the next export, so outcomes keep their order.
        report_unlocked(lock, outcome);
        lock.unlock();
        drop_();
        lock.lock();
        dropping_ = false;
        job_waiting_.notify_all();
        idle_.notify_all();
    }
}

std::string ExportQueue::perform(const ExportJob& job) const
{
    try {
        run_(job);
        return {};
    } catch (const std::exception& error) {
        const std::string problem = error.what();
        return problem.empty() ? "the export failed without a reason" : problem;
    } catch (...) {
        return "the export failed without a reason";
    }
}

void ExportQueue::settle(ExportOutcome& outcome, int record_count)
{
    const bool failed = !outcome.problem.empty();
    if (outcome.kind == ExportKind::streamed && failed) {
        streaming_paused_ = true;
        outcome.records_missed = record_count;
        std::erase_if(jobs_, [&outcome](const ExportJob& job) {
            const bool streamed = job.kind == ExportKind::streamed;
            if (streamed)
                outcome.records_missed += job.record_count();
            return streamed;
        });
    } else if (outcome.kind == ExportKind::copy && !failed) {
        streaming_paused_ = false;
    }
}

void ExportQueue::report_unlocked(std::unique_lock<std::mutex>& lock, const ExportOutcome& outcome)
{
    ++reports_under_way_;
    lock.unlock();
    report_(outcome);
    lock.lock();
    --reports_under_way_;
}
