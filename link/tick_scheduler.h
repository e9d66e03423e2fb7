#pragma once
// Arms the link monitor's next tick. The real scheduler runs each tick one second after the
// previous one ended, on the link's tick thread; tests run ticks by hand.

#include <functional>

class QThread;

class TickScheduler {
public:
    virtual ~TickScheduler() = default;
    virtual void arm_next_tick(std::function<void()> tick) = 0;
    // The thread that runs armed ticks, so the port can be handed to it; null when ticks run on
    // the caller's thread.
    virtual QThread* tick_thread() = 0;
};
