#pragma once
// Ending the program on a signal as File > Exit does, without holding up the event loop: the link
// is told to stop, the intake goes on taking in what the last tick brings, and only once the
// monitor has stopped (or could not in time) is the process ended.

#include "link/tick_scheduler.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class guiMain;
class LinkState;

// Passes ticks on to the real scheduler and sees when the monitor has stopped: a tick that
// returns without arming the next was its last.
class LastTickWatch final : public TickScheduler {
public:
    explicit LastTickWatch(TickScheduler& ticks) : ticks_(ticks) {}

    void arm_next_tick(std::function<void()> tick) override;
    QThread* tick_thread() override { return ticks_.tick_thread(); }

    bool stopped() const { return state_->stopped.load(); }

private:
    // Shared with the armed tick, which the scheduler may still run after the watch is gone.
    struct State {
        std::atomic<bool> armed{false};
        std::atomic<bool> stopped{false};
    };

    TickScheduler& ticks_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The longest a tick may take to notice the exit flag: the tick period, and a whole download of
// a full memory with its closing silence.
extern const std::chrono::milliseconds LAST_TICK_BOUND;

// Raises the link's exit flag, waits on the event loop until the monitor has stopped (the port
// closed) or `bound` has passed, takes in a batch the last tick published, then calls `finish`.
// Once an end is under way (the flag raised), a second does nothing: Exit and then a signal end
// the program once.
void end_after_last_tick(guiMain& window, LinkState& link, const LastTickWatch& ticks, std::chrono::milliseconds bound,
    std::function<void()> finish);
