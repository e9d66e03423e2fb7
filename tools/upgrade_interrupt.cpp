#include "tools/upgrade_interrupt.h"

#include "tools/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int INTERRUPT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
constexpr char INTERRUPTED = 'i';
constexpr char OVER = 'o';

// The progress values of an upgrade, as the upgrade sequence writes them.
constexpr int ENTERING_BOOTLOADER = 1;
constexpr int ERASING = 2;
constexpr int LEAVING_BOOTLOADER = 99;
constexpr int COMPLETED = 100;

// Read by the interrupt's thread, written by the signal handler and the destructor.
int interrupt_pipe[2] = {-1, -1};

void on_signal(int)
{
    // write() is async-signal-safe; everything else waits for the interrupt's thread.
    const int saved_errno = errno;
    const char byte = INTERRUPTED;
    [[maybe_unused]] const ssize_t written = write(interrupt_pipe[1], &byte, 1);
    errno = saved_errno;
}

}

std::string meter_state_after_interrupt(int progress)
{
    const std::string run_again = "running meterctl upgrade again finishes the upgrade";
    if (progress < ENTERING_BOOTLOADER)
        return "the upgrade had not begun, so the meter is as it was before: in its application unless an earlier "
               "upgrade left it in its bootloader";
    if (progress == ENTERING_BOOTLOADER)
        return "the meter was being commanded into its bootloader: it is either as it was before or in its "
               "bootloader; meterctl identify tells which, and in its bootloader "
            + run_again;
    if (progress == ERASING)
        return "the meter is in its bootloader and its application may be erased; it cannot measure until " + run_again;
    if (progress < LEAVING_BOOTLOADER)
        return "the meter is in its bootloader and its new firmware is not started (the upgrade was at "
            + std::to_string(progress) + "%); it cannot measure until " + run_again;
    if (progress < COMPLETED)
        return "the meter has been told to leave its bootloader and is starting its new firmware; meterctl identify "
               "shows its version, and if it still names the bootloader, "
            + run_again;
    return "the upgrade had completed and the meter is starting its new firmware; meterctl identify shows its version";
}

UpgradeInterrupt::UpgradeInterrupt(std::function<void()> tell) : tell_(std::move(tell))
{
    if (pipe2(interrupt_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    watcher_ = std::thread([this] { watch(); });
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int k = 0; k < SIGNAL_COUNT; ++k)
        sigaction(INTERRUPT_SIGNALS[k], &action, &previous_[k]);
}

UpgradeInterrupt::~UpgradeInterrupt()
{
    if (!watcher_.joinable())
        return;
    for (int k = 0; k < SIGNAL_COUNT; ++k)
        sigaction(INTERRUPT_SIGNALS[k], &previous_[k], nullptr);
    const char byte = OVER;
    [[maybe_unused]] const ssize_t written = write(interrupt_pipe[1], &byte, 1);
    watcher_.join();
    for (int& end : interrupt_pipe) {
        close(end);
        end = -1;
    }
}

void UpgradeInterrupt::watch()
{
    for (;;) {
        pollfd ready{interrupt_pipe[0], POLLIN, 0};
        poll(&ready, 1, -1);
        char byte = 0;
        if (read(interrupt_pipe[0], &byte, 1) != 1)
            continue;
        if (byte == OVER)
            return;
        tell_();
        std::_Exit(EXIT_FAILED);
    }
}
