#pragma once
// The emulated meter behind a pseudo-terminal, in real time, so the real serial-port code opens
// it like any adapter: end-to-end tests and the demo open slave_path(). One thread serves it.

#include "emulator/meter_emulator.h"
#include "link/serial_port.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

// When the meter read a request and answered it, so a benchmark can tell the line's own time
// from what either side adds to it.
struct PtyReplyTimes {
    using TimePoint = std::chrono::steady_clock::time_point;
    // The read that completed the request returned.
    TimePoint request_read;
    std::size_t request_bytes = 0;
    std::size_t reply_bytes = 0;
    // When the reply's last byte is due on the line; the read's time when not paced.
    TimePoint reply_due;
    // The write of the reply's last byte returned.
    TimePoint reply_sent;
};

struct PtyMeterOptions {
    // Meter output paced at 9600 baud, ten bits a byte.
    bool paced = false;
    // How often the meter takes a measurement while streaming.
    std::chrono::milliseconds measurement_interval{5000};
    // Called on the serving thread after each reply has been sent.
    std::function<void(const PtyReplyTimes&)> on_reply = {};
};

class PtyMeter {
public:
    // Throws std::runtime_error when no pseudo-terminal can be made. `meter` must outlive this.
    explicit PtyMeter(MeterEmulator& meter, PtyMeterOptions options = {});
    // Stops the serving thread and closes the pseudo-terminal.
    ~PtyMeter();
    PtyMeter(const PtyMeter&) = delete;
    PtyMeter& operator=(const PtyMeter&) = delete;

    // "/dev/pts/N", to open as the meter's port.
    QString slave_path() const;
    // The meter's adapter as a port list shows it, named by the slave path.
    PortInfo port_info() const;
    // True once the vanish switch has fired and the meter's side has been closed.
    bool vanished() const;

private:
    using Clock = std::chrono::steady_clock;

    void serve();
    void serve_input();
    void follow_streaming();
    // Sends the meter's output, each byte at its time when paced; false when told to stop.
    bool send(const Bytes& output, Clock::time_point start);
    bool write_byte_run(const std::uint8_t* bytes, std::size_t count);
    // Waits until `until` (or for the master side to be ready for `events`); false when told to stop.
    bool wait(Clock::time_point until, short events);
    // As wait(), then spins the last stretch so that `until` is not overslept.
    bool wait_spinning(Clock::time_point until);
    void vanish(bool bytes_sent);
    void close_meter_side();

    MeterEmulator& meter_;
    const PtyMeterOptions options_;
    int master_ = -1;
    int held_slave_ = -1;  // keeps the line up while the host has the port closed
    int wake_read_ = -1;
    int wake_write_ = -1;
    QString slave_path_;
    std::optional<Clock::time_point> next_measurement_;
    bool stopping_ = false;
    std::atomic<bool> vanished_{false};
    std::thread thread_;
};
