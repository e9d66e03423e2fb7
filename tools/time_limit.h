#pragma once
// The outer guard on a meterctl command: a device that keeps sending, or a port that hangs, must
// not keep a script waiting for ever. The link's reads cannot be cut short from another thread,
// so when the limit passes, the guard prints why and ends the process with status 1.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class TimeLimit {
public:
    // Starts counting at once. `what` names the work in the message, e.g. "download".
    TimeLimit(std::chrono::seconds limit, std::string what);
    ~TimeLimit();
    TimeLimit(const TimeLimit&) = delete;
    TimeLimit& operator=(const TimeLimit&) = delete;

    // Counts the whole limit again, for the next step of work that has no end of its own, also
    // after stop(). `cause` is what most likely holds that step up, for the message.
    void restart(std::string what, std::string cause = DEVICE_CAUSE);
    // The guarded work is paused or over: until a restart the process is never ended by this guard.
    void stop();

    static inline const std::string DEVICE_CAUSE = "the device may be sending without pause or the port may hang";

private:
    using Clock = std::chrono::steady_clock;

    void watch();
    [[noreturn]] void give_up() const;

    const std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string what_;
    std::string cause_ = DEVICE_CAUSE;
    Clock::time_point deadline_;
    bool stopped_ = false;
    bool ended_ = false;
    std::thread watcher_;
};
