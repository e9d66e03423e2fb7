#pragma once
// A tick scheduler for tests: keeps the armed tick until the test runs it on its own thread,
// letting the tick period pass on the link's clock first.

#include "link/link_clock.h"
#include "link/tick_scheduler.h"

#include <stdexcept>

class ManualTicks final : public TickScheduler {
public:
    static constexpr LinkClock::Duration TICK_PERIOD{1000};

    explicit ManualTicks(LinkClock& clock) : clock_(clock) {}

    void arm_next_tick(std::function<void()> tick) override { armed_ = std::move(tick); }
    QThread* tick_thread() override { return nullptr; }

    bool armed() const { return static_cast<bool>(armed_); }
    void run_next()
    {
        if (!armed_)
            throw std::logic_error("no tick is armed: the monitor has stopped");
        auto tick = std::move(armed_);
        armed_ = nullptr;
        clock_.sleep_for(TICK_PERIOD);
        tick();
    }

private:
    LinkClock& clock_;
    std::function<void()> armed_;
};
