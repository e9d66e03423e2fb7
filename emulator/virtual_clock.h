#pragma once
// A link clock in virtual time: waits return at once and move the clock forward, so a test can
// let minutes of protocol pass in milliseconds and still check how long the link waited.

#include "link/link_clock.h"

#include <QDateTime>

#include <chrono>
#include <mutex>

class VirtualClock final : public LinkClock {
public:
    using Micros = std::chrono::microseconds;

    // Local time at elapsed() == 0.
    explicit VirtualClock(QDateTime start = QDateTime(QDate(2024, 3, 9), QTime(14, 5, 30)));

    Duration elapsed() const override;
    void sleep_for(Duration duration) override;
    // The start time plus the whole seconds elapsed.
    QDateTime local_now() const override;

    // Finer than elapsed(): bytes at 9600 baud are about a millisecond apart.
    Micros elapsed_exact() const;
    void advance(Micros duration);
    // Moves the clock to `when`; a time already past leaves it where it is.
    void advance_to(Micros when);
    // The local time at a given elapsed time.
    QDateTime local_at(Micros when) const;
    void set_start(const QDateTime& start);

private:
    mutable std::mutex mutex_;
    QDateTime start_;
    Micros elapsed_{0};
};
