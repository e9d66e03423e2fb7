#pragma once
// Ctrl+C during an upgrade (SIGINT, SIGTERM or SIGHUP on Linux; Ctrl+C, Ctrl+Break or the console
// closed on Windows): meterctl says what the meter is left in, so the operator knows whether it
// still measures or waits in its bootloader, then ends with status 1. What is said runs on a
// thread of its own, never inside a signal handler.

#include <functional>
#include <memory>
#include <string>

// What the meter is left in when an upgrade is interrupted at `progress` (the link's firmware
// progress, 0 to 100), and what to do about it.
std::string meter_state_after_interrupt(int progress);

class UpgradeInterrupt {
public:
    // From now until destruction, the first interrupt runs `tell` and ends the process with status
    // 1. When the system cannot watch for it, interrupts keep their default action.
    explicit UpgradeInterrupt(std::function<void()> tell);
    // Gives interrupts their earlier handling back.
    ~UpgradeInterrupt();
    UpgradeInterrupt(const UpgradeInterrupt&) = delete;
    UpgradeInterrupt& operator=(const UpgradeInterrupt&) = delete;

private:
    // The system's way of being told (upgrade_interrupt_posix.cpp, upgrade_interrupt_windows.cpp).
    struct Watch;
    std::unique_ptr<Watch> watch_;
};
