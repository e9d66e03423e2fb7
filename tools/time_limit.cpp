/*
 * Runs a watcher thread that sleeps until a deadline and ends the whole process once it has
 * passed. The other methods change the deadline or the flags under one mutex and then notify, so
 * the watcher wakes and judges the new state.
 */
#include "tools/time_limit.h"

#include "tools/command_line.h"

#include <cstdlib>
#include <iostream>

TimeLimit::TimeLimit(std::chrono::seconds limit, std::string what)
    : limit_(limit)
    , what_(std::move(what))
    , deadline_(Clock::now() + limit)
    , watcher_([this] { watch(); })
{
}

TimeLimit::~TimeLimit()
{
    {
        // The lock is released before the join, because the watcher needs it to wake and see
        // ended_.
        std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_one();
    }
    watcher_.join();
}

void TimeLimit::restart(std::string what, std::string cause)
{
    std::lock_guard lock(mutex_);
    what_ = std::move(what);
    cause_ = std::move(cause);
    deadline_ = Clock::now() + limit_;
    stopped_ = false;
    changed_.notify_one();
}

void TimeLimit::stop()
{
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_one();
}

void TimeLimit::watch()
{
    std::unique_lock lock(mutex_);
    while (!ended_) {
        if (stopped_) {
            changed_.wait(lock);
            continue;
        }
        if (Clock::now() >= deadline_)
            give_up();
        // Waking proves nothing by itself: after a timeout, a restart or a spurious wake, the loop
        // checks the flags and the deadline again.
        changed_.wait_until(lock, deadline_);
    }
}

void TimeLimit::give_up() const
{
    // Called with the lock held, so stop() cannot return while the process is being ended.
    std::cerr << "meterctl: " << what_ << " did not finish within " << limit_.count() << " s, so meterctl stopped it; "
              << cause_ << " (--timeout SECONDS sets a longer limit)" << std::endl;
    // _Exit runs no destructors or exit handlers, which could wait on the very work that hangs.
    std::_Exit(EXIT_FAILED);
}
