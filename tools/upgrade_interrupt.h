#pragma once
// Ctrl+C (SIGINT), SIGTERM or SIGHUP during an upgrade: meterctl says what the meter is left in,
// so the operator knows whether it still measures or waits in its bootloader, then ends with
// status 1. The signal handler only writes a byte to a pipe; a thread of its own says the rest.

#include <csignal>
#include <functional>
#include <string>
#include <thread>

// What the meter is left in when an upgrade is interrupted at `progress` (the link's firmware
// progress, 0 to 100), and what to do about it.
std::string meter_state_after_interrupt(int progress);

class UpgradeInterrupt {
public:
    // From now until destruction, the first of those signals runs `tell` on the interrupt's own
    // thread and ends the process with status 1. When no pipe can be made, the signals keep
    // their default action.
    explicit UpgradeInterrupt(std::function<void()> tell);
    // Gives the signals their earlier actions back.
    ~UpgradeInterrupt();
    UpgradeInterrupt(const UpgradeInterrupt&) = delete;
    UpgradeInterrupt& operator=(const UpgradeInterrupt&) = delete;

private:
    static constexpr int SIGNAL_COUNT = 3;

    void watch();

    std::function<void()> tell_;
    struct sigaction previous_[SIGNAL_COUNT] {};
    std::thread watcher_;
};
