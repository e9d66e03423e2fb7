#pragma once
// Runs each armed tick one second after it was armed, on the link's own tick thread. Ticks never
// overlap: the next is armed at the very end of the previous one.

#include "link/tick_scheduler.h"

#include <QThread>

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
    QThread* tick_thread() override { return &thread_; }

private:
    class TickThread : public QThread {
    public:
        explicit TickThread(ThreadTickScheduler& owner) : owner_(owner) {}

    protected:
        void run() override { owner_.run_ticks(); }

    private:
        ThreadTickScheduler& owner_;
    };

    // Tells the destructor that the tick thread has left Qt's code for good.
    class ThreadExitNotice {
    public:
        explicit ThreadExitNotice(ThreadTickScheduler& owner) : owner_(owner) {}
        ~ThreadExitNotice() { owner_.announce_thread_exit(); }
        ThreadExitNotice(const ThreadExitNotice&) = delete;
        ThreadExitNotice& operator=(const ThreadExitNotice&) = delete;

    private:
        ThreadTickScheduler& owner_;
    };

    void run_ticks();
    void announce_thread_exit();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> armed_;
    bool running_ = false;
    bool stopping_ = false;
    bool thread_exited_ = false;
    TickThread thread_{*this};
};
