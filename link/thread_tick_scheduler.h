#pragma once
// Runs each armed tick one second after it was armed, on the link's own tick thread. Ticks never
// overlap: the next is armed at the very end of the previous one.

#include "link/tick_scheduler.h"
#include "link/worker_thread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

class ThreadTickScheduler final : public TickScheduler {
public:
    static constexpr std::chrono::milliseconds TICK_PERIOD{1000};

    ThreadTickScheduler();
    // Stops arming and waits for a running tick to end.
    ~ThreadTickScheduler() override;

    void arm_next_tick(std::function<void()> tick) override;
    QThread* tick_thread() override { return thread_.thread(); }

private:
    void run_ticks();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> armed_;
    bool running_ = false;
    bool stopping_ = false;
    WorkerThread thread_{[this] { run_ticks(); }};
};
