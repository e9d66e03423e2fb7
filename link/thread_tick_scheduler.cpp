#include "link/thread_tick_scheduler.h"

ThreadTickScheduler::ThreadTickScheduler()
{
    thread_.start();
    // Only a running thread (with its event dispatcher made) can take the port over.
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return running_; });
}

ThreadTickScheduler::~ThreadTickScheduler()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.wait();
    // wait() returns once Qt has marked the thread finished, but the ending thread may still be
    // inside Qt waking wait()'s callers on a condition that lives in `thread_`. Only its
    // thread-exit handlers run after that, so `thread_` may go once they have.
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return thread_exited_; });
}

void ThreadTickScheduler::arm_next_tick(std::function<void()> tick)
{
    {
        std::lock_guard lock(mutex_);
        armed_ = std::move(tick);
    }
    wake_.notify_all();
}

void ThreadTickScheduler::announce_thread_exit()
{
    std::lock_guard lock(mutex_);
    thread_exited_ = true;
    // Under the lock: the destructor may destroy `wake_` as soon as it sees the flag.
    wake_.notify_all();
}

void ThreadTickScheduler::run_ticks()
{
    // Destroyed when the thread exits, after Qt's own end-of-thread work on `thread_`.
    thread_local ThreadExitNotice exit_notice{*this};
    std::unique_lock lock(mutex_);
    running_ = true;
    wake_.notify_all();
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || armed_; });
        if (stopping_)
            return;
        // The period runs from the end of the previous tick, when it armed this one.
        if (wake_.wait_for(lock, TICK_PERIOD, [this] { return stopping_; }))
            return;
        auto tick = std::move(armed_);
        armed_ = nullptr;
        lock.unlock();
        tick();
        lock.lock();
    }
}
