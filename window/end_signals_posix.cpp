#include "window/end_signals.h"
#include "link/trace.h"

#include <sys/socket.h>

#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr int END_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler, read on the event loop.
int signal_socket[2] = {-1, -1};

void on_signal(int)
{
    // write() is async-signal-safe. The socket does not block: once the ending has begun nobody
    // reads it, and a full buffer must not hang the handler.
    const int saved_errno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(signal_socket[0], &byte, 1);
    errno = saved_errno;
}

}

void on_end_signals(QObject* context, std::function<void()> end)
{
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signal_socket) != 0) {
        trace_line(window_trace,
            std::string("No socket for ending on a signal, so signals end the program at once: ")
                + std::strerror(errno));
        return;
    }
    auto* notifier = new QSocketNotifier(signal_socket[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [notifier, end = std::move(end)] {
        notifier->setEnabled(false);
        trace_line(window_trace, "Ending on a signal");
        end();
    });
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal_number : END_SIGNALS)
        sigaction(signal_number, &action, nullptr);
}
