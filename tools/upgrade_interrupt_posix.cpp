#include "tools/command_line.h"
#include "tools/upgrade_interrupt.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int INTERRUPT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int SIGNAL_COUNT = 3;
constexpr char INTERRUPTED = 'i';
constexpr char OVER = 'o';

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

// The signal handler only writes a byte to a pipe; a thread of its own says the rest.
struct UpgradeInterrupt::Watch {
    std::function<void()> tell;
    struct sigaction previous[SIGNAL_COUNT] {};
    std::thread watcher;

    void watch()
    {
        for (;;) {
            pollfd ready{interrupt_pipe[0], POLLIN, 0};
            poll(&ready, 1, -1);
            char byte = 0;
            if (read(interrupt_pipe[0], &byte, 1) != 1)
                continue;
            if (byte == OVER)
                return;
            tell();
            std::_Exit(EXIT_FAILED);
        }
    }
};

UpgradeInterrupt::UpgradeInterrupt(std::function<void()> tell) : watch_(std::make_unique<Watch>())
{
    watch_->tell = std::move(tell);
    if (pipe2(interrupt_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    watch_->watcher = std::thread([watch = watch_.get()] { watch->watch(); });
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int k = 0; k < SIGNAL_COUNT; ++k)
        sigaction(INTERRUPT_SIGNALS[k], &action, &watch_->previous[k]);
}

UpgradeInterrupt::~UpgradeInterrupt()
{
    if (!watch_->watcher.joinable())
        return;
    for (int k = 0; k < SIGNAL_COUNT; ++k)
        sigaction(INTERRUPT_SIGNALS[k], &watch_->previous[k], nullptr);
    const char byte = OVER;
    [[maybe_unused]] const ssize_t written = write(interrupt_pipe[1], &byte, 1);
    watch_->watcher.join();
    for (int& end : interrupt_pipe) {
        close(end);
        end = -1;
    }
}
