#pragma once
// The one clock through which every wait of the link goes, so that tests run in virtual time.

#include <QDateTime>

#include <chrono>

class LinkClock {
public:
    using Duration = std::chrono::milliseconds;
    virtual ~LinkClock() = default;
    // Monotonic time, for measuring waits.
    virtual Duration elapsed() const = 0;
    virtual void sleep_for(Duration duration) = 0;
    // The computer's local date and time, whole seconds, as a plain date and time (see meter_time.h).
    virtual QDateTime local_now() const = 0;
};

class SystemClock final : public LinkClock {
public:
    Duration elapsed() const override;
    void sleep_for(Duration duration) override;
    QDateTime local_now() const override;
};
