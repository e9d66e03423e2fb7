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
    thread_.join();
}

void ThreadTickScheduler::arm_next_tick(std::function<void()> tick)
{
    {
        std::lock_guard lock(mutex_);
        armed_ = std::move(tick);
    }
    wake_.notify_all();
}

void ThreadTickScheduler::run_ticks()
{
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
