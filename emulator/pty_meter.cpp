#include "emulator/pty_meter.h"

#include "emulator/raw_pseudo_terminal.h"

#include <sys/ioctl.h>
#include <sys/prctl.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <stdexcept>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {
constexpr std::int64_t BITS_PER_BYTE = 10;
constexpr std::size_t READ_CHUNK = 4096;
constexpr std::chrono::seconds DRAIN_LIMIT{2};
constexpr std::chrono::milliseconds DRAIN_POLL{5};
// While no host has the line open, poll finds it hung up at once; the meter looks again this often
// instead of spinning, at its real-time priority, on a processor the host needs.
constexpr std::chrono::milliseconds HOST_ABSENT_POLL{2};
// A thread woken by a timer runs some tens of microseconds late. A burst's last byte ends the
// host's wait, so the thread sleeps until this long before that byte is due and spins the rest:
// the byte goes on time, never early.
constexpr std::chrono::microseconds SPIN_BEFORE_LAST_BYTE{200};

// When the `count`th byte of a burst has gone, counted from the burst's start so it never drifts.
std::chrono::microseconds line_time(std::size_t count)
{
    return std::chrono::microseconds{
        static_cast<std::int64_t>(count) * BITS_PER_BYTE * 1'000'000 / port_settings::BAUD_RATE};
}

[[noreturn]] void fail(const char* doing)
{
    throw std::runtime_error(std::string("emulated meter: cannot ") + doing + ": " + std::strerror(errno));
}
}

PtyMeter::PtyMeter(MeterEmulator& meter, PtyMeterOptions options) : meter_(meter), options_(options)
{
    const RawPseudoTerminal ends = open_raw_pseudo_terminal(MasterMode::non_blocking);
    master_ = ends.master;
    held_slave_ = ends.slave;
    slave_path_ = ends.slave_path;
    int wake[2];
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        close_meter_side();
        fail("make its wake-up pipe");
    }
    wake_read_ = wake[0];
    wake_write_ = wake[1];
    thread_ = std::thread([this] { serve(); });
}

PtyMeter::~PtyMeter()
{
    const char stop = 1;
    while (::write(wake_write_, &stop, 1) < 0 && errno == EINTR) {}
    thread_.join();
    close_meter_side();
    close_descriptor(wake_read_);
    close_descriptor(wake_write_);
}

QString PtyMeter::slave_path() const { return slave_path_; }

PortInfo PtyMeter::port_info() const
{
    return {slave_path_, "Emulated meter", "USB VID:PID=0403:6015 SER=EMUPTY1 LOCATION=" + slave_path_};
}

bool PtyMeter::vanished() const { return vanished_.load(); }

void PtyMeter::serve()
{
    // Linux lets a sleeping thread wake up to 50 us late to save power; at 9600 baud that lateness
    // would be counted against the link on every reply.
    prctl(PR_SET_TIMERSLACK, 1UL);
    // The meter is a device of its own: a build running beside the host must not delay its
    // bytes, or their lateness is counted against the link. Where the system does not allow a
    // real-time thread, the meter keeps to its time as best it can.
    if (options_.paced) {
        const sched_param priority{.sched_priority = sched_get_priority_min(SCHED_FIFO)};
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);
    }
    while (!stopping_ && master_ >= 0) {
        const Clock::time_point until = next_measurement_.value_or(Clock::time_point::max());
        if (!wait(until, POLLIN))
            return;
        serve_input();
        follow_streaming();
        if (next_measurement_ && Clock::now() >= *next_measurement_) {
            send(meter_.take_new_measurement(), Clock::now());
            *next_measurement_ += options_.measurement_interval;
            follow_streaming();
        }
    }
    // Once the meter's side is gone, only a stop remains to wait for.
    while (!stopping_)
        wait(Clock::time_point::max(), 0);
}

void PtyMeter::serve_input()
{
    std::uint8_t buffer[READ_CHUNK];
    const ssize_t count = ::read(master_, buffer, sizeof buffer);
    if (count < 0 && errno == EIO)
        wait(Clock::now() + HOST_ABSENT_POLL, 0);
    if (count <= 0)
        return;
    const Clock::time_point read_at = Clock::now();
    const auto received
        = read_at + (options_.paced ? line_time(static_cast<std::size_t>(count)) : std::chrono::microseconds{0});
    const Bytes reply = meter_.receive(ByteView(buffer, static_cast<std::size_t>(count)));
    send(reply, received);
    if (options_.on_reply && !reply.empty())
        options_.on_reply({read_at, static_cast<std::size_t>(count), reply.size(),
            received + (options_.paced ? line_time(reply.size()) : std::chrono::microseconds{0}), Clock::now()});
}

void PtyMeter::follow_streaming()
{
    if (!meter_.streaming())
        next_measurement_.reset();
    else if (!next_measurement_)
        next_measurement_ = Clock::now() + options_.measurement_interval;
}

bool PtyMeter::send(const Bytes& output, Clock::time_point start)
{
    bool sent = true;
    if (!options_.paced) {
        sent = write_byte_run(output.data(), output.size());
    } else {
        for (std::size_t i = 0; sent && i + 1 < output.size(); ++i)
            sent = wait(start + line_time(i + 1), 0) && write_byte_run(&output[i], 1);
        if (sent && !output.empty())
            sent = wait_spinning(start + line_time(output.size())) && write_byte_run(&output.back(), 1);
    }
    if (meter_.take_vanished())
        vanish(!output.empty());
    return sent;
}

bool PtyMeter::write_byte_run(const std::uint8_t* bytes, std::size_t count)
{
    while (count > 0 && master_ >= 0) {
        const ssize_t written = ::write(master_, bytes, count);
        if (written > 0) {
            bytes += written;
            count -= static_cast<std::size_t>(written);
        } else if (errno == EAGAIN || errno == EINTR) {
            if (!wait(Clock::time_point::max(), POLLOUT))
                return false;
        } else {
            return true;  // the host side is gone; the bytes have nowhere to go
        }
    }
    return !stopping_;
}

bool PtyMeter::wait(Clock::time_point until, short events)
{
    while (true) {
        pollfd fds[2] = {{wake_read_, POLLIN, 0}, {master_, events, 0}};
        const nfds_t count = events != 0 && master_ >= 0 ? 2 : 1;
        // To the microsecond: a paced byte that is late by poll's whole milliseconds would make the
        // line look slower than 9600 baud.
        timespec timeout{};
        if (until != Clock::time_point::max()) {
            const auto left = std::max(Clock::duration::zero(), until - Clock::now());
            const auto whole = std::chrono::duration_cast<std::chrono::seconds>(left);
            timeout.tv_sec = static_cast<time_t>(whole.count());
            timeout.tv_nsec = static_cast<long>(std::chrono::nanoseconds(left - whole).count());
        }
        if (::ppoll(fds, count, until == Clock::time_point::max() ? nullptr : &timeout, nullptr) < 0 && errno != EINTR)
            return !stopping_;
        if (fds[0].revents != 0) {
            stopping_ = true;
            return false;
        }
        if ((count == 2 && fds[1].revents != 0) || Clock::now() >= until)
            return true;
    }
}

bool PtyMeter::wait_spinning(Clock::time_point until)
{
    if (!wait(until - SPIN_BEFORE_LAST_BYTE, 0))
        return false;
    while (Clock::now() < until) {}
    return true;
}

// Closing the master side flushes what the host has not read yet, so the bytes sent before the
// adapter vanished are given a while to reach the host's queue and be read from it.
void PtyMeter::vanish(bool bytes_sent)
{
    const Clock::time_point give_up = Clock::now() + DRAIN_LIMIT;
    bool seen_queued = false;
    int queued = 0;
    while (bytes_sent && ioctl(held_slave_, FIONREAD, &queued) == 0 && Clock::now() < give_up) {
        seen_queued = seen_queued || queued > 0;
        if ((seen_queued && queued == 0) || !wait(Clock::now() + DRAIN_POLL, 0))
            break;
    }
    vanished_ = true;
    close_meter_side();
}

void PtyMeter::close_meter_side()
{
    close_descriptor(master_);
    close_descriptor(held_slave_);
}
