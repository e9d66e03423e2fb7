#include "tests/serial/pseudo_terminal.h"

#include "emulator/raw_pseudo_terminal.h"

#include <sys/ioctl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {
[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error("pseudo-terminal: " + what + ": " + std::strerror(errno));
}
}

PseudoTerminal::PseudoTerminal()
{
    const RawPseudoTerminal ends = open_raw_pseudo_terminal(MasterMode::blocking);
    master_ = ends.master;
    slave_ = ends.slave;
    slave_path_ = ends.slave_path;
}

PseudoTerminal::~PseudoTerminal()
{
    close_descriptor(slave_);
    close_descriptor(master_);
}

void PseudoTerminal::send(ByteView bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t written = ::write(master_, bytes.data() + sent, bytes.size() - sent);
        if (written < 0 && errno != EINTR)
            fail("write");
        if (written > 0)
            sent += static_cast<std::size_t>(written);
    }
}

Bytes PseudoTerminal::receive(std::size_t count, std::chrono::milliseconds timeout)
{
    Bytes received;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (received.size() < count) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{master_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            break;
        std::uint8_t chunk[256];
        const ssize_t got = ::read(master_, chunk, std::min(sizeof chunk, count - received.size()));
        if (got <= 0)
            break;
        received.insert(received.end(), chunk, chunk + got);
    }
    return received;
}

void PseudoTerminal::wait_until_queued(std::size_t count)
{
    // The tty layer hands bytes over from the master a moment after the write.
    for (int attempt = 0; attempt < 200; ++attempt) {
        int queued = 0;
        if (::ioctl(slave_, FIONREAD, &queued) != 0)
            fail("FIONREAD");
        if (static_cast<std::size_t>(queued) >= count)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds{10});
    }
    throw std::runtime_error("pseudo-terminal: " + std::to_string(count) + " bytes never reached the slave");
}

void PseudoTerminal::hang_up() { close_descriptor(master_); }
