#include "emulator/virtual_clock.h"

#include <algorithm>

VirtualClock::VirtualClock(QDateTime start) : start_(std::move(start)) {}

LinkClock::Duration VirtualClock::elapsed() const { return std::chrono::duration_cast<Duration>(elapsed_exact()); }

void VirtualClock::sleep_for(Duration duration) { advance(duration); }

QDateTime VirtualClock::local_now() const { return local_at(elapsed_exact()); }

VirtualClock::Micros VirtualClock::elapsed_exact() const
{
    std::lock_guard lock(mutex_);
    return elapsed_;
}

void VirtualClock::advance(Micros duration)
{
    std::lock_guard lock(mutex_);
    elapsed_ += std::max(duration, Micros{0});
}

void VirtualClock::advance_to(Micros when)
{
    std::lock_guard lock(mutex_);
    elapsed_ = std::max(elapsed_, when);
}

QDateTime VirtualClock::local_at(Micros when) const
{
    std::lock_guard lock(mutex_);
    return start_.addSecs(std::chrono::duration_cast<std::chrono::seconds>(when).count());
}

void VirtualClock::set_start(const QDateTime& start)
{
    std::lock_guard lock(mutex_);
    start_ = start;
}
