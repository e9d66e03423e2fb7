#include "window/program_end.h"

#include "window/gui_main.h"
#include "link/thread_tick_scheduler.h"
#include "link/trace.h"
#include "link/uploadData.h"

#include <QDeadlineTimer>
#include <QTimer>

namespace {
// How often the window looks whether the monitor has stopped.
constexpr std::chrono::milliseconds STOP_CHECK_PERIOD{100};
}

const std::chrono::milliseconds LAST_TICK_BOUND = ThreadTickScheduler::TICK_PERIOD + BULK_REPLY_BOUND.max_time;

void LastTickWatch::arm_next_tick(std::function<void()> tick)
{
    state_->armed = true;
    ticks_.arm_next_tick([state = state_, tick = std::move(tick)] {
        state->armed = false;
        tick();
        if (!state->armed)
            state->stopped = true;
    });
}

void end_after_last_tick(guiMain& window, LinkState& link, const LastTickWatch& ticks, std::chrono::milliseconds bound,
    std::function<void()> finish)
{
    if (link.exit.exchange(true))
        return;
    auto* check = new QTimer(&window);
    const QDeadlineTimer give_up(bound);
    QObject::connect(check, &QTimer::timeout, &window, [&window, &ticks, check, give_up, finish = std::move(finish)] {
        if (!ticks.stopped() && !give_up.hasExpired())
            return;
        check->stop();
        if (!ticks.stopped())
            trace_line(window_trace, "The link did not stop in time; ending without it");
        window.insert_data();
        finish();
    });
    check->start(STOP_CHECK_PERIOD);
}
