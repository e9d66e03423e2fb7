/*
 * Emulates the serial line between the program and an emulated meter, in virtual time. A write
 * hands its bytes to the meter and queues the reply on a timeline of bytes with arrival times; a
 * read moves the virtual clock along that timeline until it has enough bytes or runs into a
 * deadline. The ports and the object that opens them share one line state, and their public calls
 * take its mutex. Opening the meter's port again takes the line away from the port object opened
 * before.
 */
#include "emulator/emulated_port.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace {
using Micros = VirtualClock::Micros;

constexpr Micros NEVER = Micros::max();
constexpr std::int64_t BITS_PER_BYTE = 10;  // start bit, eight data bits, stop bit

// When the `count`th byte of a burst has been sent, counted from the burst's start; computed
// from the start each time so a long burst does not drift.
Micros line_time(std::size_t count)
{
    // Multiplying before dividing keeps the rounding below one microsecond for the whole burst.
    return Micros{static_cast<std::int64_t>(count) * BITS_PER_BYTE * 1'000'000 / port_settings::BAUD_RATE};
}

struct Arrival {
    Micros time;
    std::uint8_t byte;
};
}

// The methods here take no lock themselves: the caller already holds `mutex`.
struct EmulatedLine {
    EmulatedLine(MeterEmulator& meter, VirtualClock& clock) : meter(meter), clock(clock) {}

    Micros now() const { return clock.elapsed_exact(); }
    // Unpaced, a whole burst arrives at the instant it starts.
    Micros sent_after(std::size_t count) const { return paced ? line_time(count) : Micros{0}; }
    bool dead_by(Micros when) const { return vanish_at && *vanish_at <= when; }

    // Puts meter output on the timeline, after whatever the meter is still sending.
    void send(const Bytes& output, Micros from)
    {
        // Bursts never overlap: output due at 1000 µs on a line busy until 3000 µs starts at 3000
        // µs. This keeps the timeline in time order, which readers rely on by looking only at its
        // front.
        const Micros start = std::max(from, line_free_at);
        Micros pause{0};
        for (std::size_t i = 0; i < output.size(); ++i) {
            // A stall is used up by the first burst long enough to reach it, and it delays the
            // rest of that burst. With `after_bytes` 2 and a pause of 1 s, the first two bytes
            // come on time and the third and later ones 1 s late. A shorter burst leaves the stall
            // waiting.
            if (stall && i == stall->after_bytes)
                pause = std::exchange(stall, std::nullopt)->pause;
            timeline.push_back({start + sent_after(i + 1) + pause, output[i]});
        }
        line_free_at = start + sent_after(output.size()) + pause;
        // Asked after the output is queued, so the adapter disappears only once the meter's last
        // byte has been sent.
        if (meter.take_vanished()) {
            vanish_at = line_free_at;
            plugged = false;
        }
    }

    void follow_streaming(Micros from)
    {
        // A schedule already running is kept, so a write during streaming does not put off the
        // next measurement.
        if (!meter.streaming())
            next_measurement_at.reset();
        else if (!next_measurement_at)
            next_measurement_at = from + measurement_interval;
    }

    Micros next_measurement() const
    {
        if (!next_measurement_at || dead_by(*next_measurement_at))
            return NEVER;
        return *next_measurement_at;
    }

    void take_measurement()
    {
        // The next one is counted from this due time, not from the clock, so reading late does not
        // shift the rhythm. The last step clears the schedule if the meter is no longer streaming.
        const Micros at = *next_measurement_at;
        send(meter.take_new_measurement(clock.local_at(at)), at);
        next_measurement_at = at + measurement_interval;
        follow_streaming(at);
    }

    // Measurements fall due whether or not anyone is reading.
    void catch_up(Micros until)
    {
        // With an interval of 5 s from time 0 and `until` at 12 s, the measurements of 5 s and 10
        // s are taken and the next is due at 15 s.
        while (next_measurement() <= until)
            take_measurement();
    }

    MeterEmulator& meter;
    VirtualClock& clock;
    mutable std::mutex mutex;

    std::vector<PortInfo> ports{EMULATED_PLAIN_PORT, EMULATED_ADAPTER};
    QString meter_port = EMULATED_ADAPTER.name;
    bool plugged = true;
    bool open_fails = false;
    bool paced = false;
    Micros measurement_interval{std::chrono::seconds(5)};
    // Virtual time that discard_input() and take_input() let pass before they look at what has
    // arrived.
    Micros discard_latency{0};
    struct Stall {
        std::size_t after_bytes;
        Micros pause;
    };
    std::optional<Stall> stall;

    std::uint64_t opens = 0;  // the latest open of the adapter's port owns the line
    bool latest_open_closed = true;
    std::deque<Arrival> timeline;
    Micros line_free_at{0};
    std::optional<Micros> next_measurement_at;
    // Set when the adapter goes, and cleared only by opening the meter's port again.
    std::optional<Micros> vanish_at;
    std::vector<Bytes> writes;
};

EmulatedPort::EmulatedPort(std::shared_ptr<EmulatedLine> line, QString name, std::uint64_t open_number)
    : line_(std::move(line))
    , name_(std::move(name))
    , open_number_(open_number)
{
}

bool EmulatedPort::reaches_meter() const { return name_ == line_->meter_port; }

void EmulatedPort::require_open() const
{
    // Each open of the meter's port raises `opens`, so an older port object no longer matches and
    // fails here. Other ports are checked only for having been closed.
    if (closed_ || (reaches_meter() && line_->opens != open_number_))
        throw SerialError(name_.toStdString() + " is not open; open the port again");
}

void EmulatedPort::require_adapter() const
{
    if (reaches_meter() && line_->dead_by(line_->now()))
        throw SerialError(name_.toStdString() + ": the USB serial adapter vanished; plug it in and reconnect");
}

void EmulatedPort::require_usable() const
{
    require_open();
    require_adapter();
}

void EmulatedPort::write_all(ByteView bytes)
{
    std::lock_guard lock(line_->mutex);
    require_usable();
    if (!reaches_meter())
        return;
    EmulatedLine& line = *line_;
    const Micros now = line.now();
    line.writes.emplace_back(bytes.begin(), bytes.end());
    // Measurements already due must be taken before the meter sees the new bytes, which may change
    // whether it streams, and must be queued ahead of its reply.
    line.catch_up(now);
    // The meter answers once the last byte of the write has reached it, so the reply is timed from
    // there.
    const Micros received = now + line.sent_after(bytes.size());
    line.send(line.meter.receive(bytes), received);
    line.follow_streaming(received);
}

Bytes EmulatedPort::read(std::size_t count)
{
    // The second limit caps the whole call, even while bytes keep coming; read_continued() has no
    // such cap.
    return read_until(count, port_settings::READ_TIMEOUT, port_settings::READ_TIMEOUT);
}

Bytes EmulatedPort::read_continued(std::size_t count)
{
    return read_until(count, port_settings::INTER_BYTE_TIMEOUT, NEVER);
}

// At most `count` bytes; the read ends `first_byte_wait` after the call without a byte, 0.5 s
// after the last byte once one has come, or `call_limit` after the call, and the clock is left
// exactly where it ended. Bytes that came before the adapter vanished are still read; the read
// that would wait beyond that point fails.
Bytes EmulatedPort::read_until(std::size_t count, Micros first_byte_wait, Micros call_limit)
{
    std::lock_guard lock(line_->mutex);
    require_open();
    EmulatedLine& line = *line_;
    const Micros start = line.now();
    // NEVER is the largest value, so adding the start time to it would overflow.
    const Micros timeout = call_limit == NEVER ? NEVER : start + call_limit;
    if (!reaches_meter()) {
        // Nothing answers on a port without the meter, so the full wait passes and the read comes
        // back empty.
        line.clock.advance_to(start + first_byte_wait);
        return {};
    }
    Bytes received;
    Micros deadline = start + first_byte_wait;
    while (received.size() < count) {
        const Micros next_byte = line.timeline.empty() ? NEVER : line.timeline.front().time;
        const Micros next_measurement = line.next_measurement();
        const Micros next = std::min(next_byte, next_measurement);
        // The loss is reported only when nothing more is due and it falls within the deadline; a
        // later one lets the read time out normally.
        if (next == NEVER && line.vanish_at && *line.vanish_at <= deadline) {
            line.clock.advance_to(*line.vanish_at);
            require_adapter();
        }
        // A byte due exactly at the deadline is still read. Past it, the caller gets what has come
        // so far, perhaps nothing.
        if (next > deadline) {
            line.clock.advance_to(deadline);
            return received;
        }
        line.clock.advance_to(next);
        // A measurement due before the next byte is queued first, and the loop then looks at the
        // timeline again. On a tie the byte goes first.
        if (next_measurement < next_byte) {
            line.take_measurement();
            continue;
        }
        received.push_back(line.timeline.front().byte);
        line.timeline.pop_front();
        // With a call limit of 2 s and a byte at 1.8 s, the deadline stays at 2 s instead of
        // moving to 2.3 s.
        deadline = std::min(timeout, line.now() + port_settings::INTER_BYTE_TIMEOUT);
    }
    return received;
}

// Bytes that have arrived are dropped; those still on their way arrive later.
void EmulatedPort::discard_input()
{
    std::lock_guard lock(line_->mutex);
    require_usable();
    if (!reaches_meter())
        return;
    EmulatedLine& line = *line_;
    // Time passes before the cut-off is taken, so bytes arriving during the latency are dropped
    // too.
    line.clock.advance(line.discard_latency);
    const Micros now = line.now();
    line.catch_up(now);
    while (!line.timeline.empty() && line.timeline.front().time <= now)
        line.timeline.pop_front();
}

Bytes EmulatedPort::take_input()
{
    std::lock_guard lock(line_->mutex);
    require_usable();
    if (!reaches_meter())
        return {};
    EmulatedLine& line = *line_;
    line.clock.advance(line.discard_latency);
    const Micros now = line.now();
    // Measurements due by now join the timeline first, so those that have fully or partly arrived
    // are included.
    line.catch_up(now);
    Bytes taken;
    while (!line.timeline.empty() && line.timeline.front().time <= now) {
        taken.push_back(line.timeline.front().byte);
        line.timeline.pop_front();
    }
    return taken;
}

// Writes are handed over whole at once, so nothing waits to be sent.
void EmulatedPort::discard_output()
{
    std::lock_guard lock(line_->mutex);
    require_usable();
}

void EmulatedPort::close()
{
    std::lock_guard lock(line_->mutex);
    if (closed_)
        return;
    closed_ = true;
    // The meter goes on sending what it had begun: a port opened again soon meets the rest.
    if (reaches_meter() && line_->opens == open_number_) {
        line_->latest_open_closed = true;
        line_->next_measurement_at.reset();
    }
}

EmulatedPorts::EmulatedPorts(MeterEmulator& meter, VirtualClock& clock)
    : line_(std::make_shared<EmulatedLine>(meter, clock))
{
}

std::vector<PortInfo> EmulatedPorts::list()
{
    std::lock_guard lock(line_->mutex);
    std::vector<PortInfo> listed;
    std::copy_if(line_->ports.begin(), line_->ports.end(), std::back_inserter(listed),
        [this](const PortInfo& port) { return line_->plugged || port.name != line_->meter_port; });
    return listed;
}

std::unique_ptr<SerialPort> EmulatedPorts::open(const QString& name)
{
    // list() locks the same mutex, which is not recursive, so it has to run before the lock below.
    const std::vector<PortInfo> listed = list();
    std::lock_guard lock(line_->mutex);
    EmulatedLine& line = *line_;
    if (line.open_fails)
        throw SerialError("cannot open " + name.toStdString() + ": the port is busy; close other programs using it");
    const bool known
        = std::any_of(listed.begin(), listed.end(), [&](const PortInfo& port) { return port.name == name; });
    if (!known)
        throw SerialError(
            "cannot open " + name.toStdString() + ": no such serial port; check the adapter is plugged in");
    // Such a port leaves `opens` alone, so a meter port already open stays usable.
    if (name != line.meter_port)
        return std::make_unique<EmulatedPort>(line_, name, 0);
    const Micros now = line.now();
    // What came while the port was closed is lost, as on an adapter; what is still coming arrives.
    while (!line.timeline.empty() && line.timeline.front().time <= now)
        line.timeline.pop_front();
    line.vanish_at.reset();
    line.line_free_at = std::max(line.line_free_at, now);
    line.next_measurement_at.reset();
    // A meter still streaming sends its next measurement one full interval after the open.
    line.follow_streaming(now);
    line.latest_open_closed = false;
    return std::make_unique<EmulatedPort>(line_, name, ++line.opens);
}

void EmulatedPorts::set_ports(std::vector<PortInfo> ports, const QString& meter_port)
{
    std::lock_guard lock(line_->mutex);
    line_->ports = std::move(ports);
    line_->meter_port = meter_port;
}

void EmulatedPorts::unplug()
{
    std::lock_guard lock(line_->mutex);
    line_->plugged = false;
    // If the adapter had already vanished, the earlier moment stands.
    if (!line_->vanish_at)
        line_->vanish_at = line_->now();
}

void EmulatedPorts::plug()
{
    std::lock_guard lock(line_->mutex);
    // This only lists the port again. `vanish_at` stays set, so a port object from before the loss
    // keeps failing until the port is reopened.
    line_->plugged = true;
}

bool EmulatedPorts::plugged() const
{
    std::lock_guard lock(line_->mutex);
    return line_->plugged;
}

void EmulatedPorts::set_open_fails(bool fails)
{
    std::lock_guard lock(line_->mutex);
    line_->open_fails = fails;
}

void EmulatedPorts::set_paced(bool paced)
{
    std::lock_guard lock(line_->mutex);
    // Bytes already on the timeline keep their arrival times.
    line_->paced = paced;
}

void EmulatedPorts::set_measurement_interval(std::chrono::milliseconds interval)
{
    std::lock_guard lock(line_->mutex);
    // A measurement already scheduled keeps its time; the new interval counts from the one after.
    line_->measurement_interval = interval;
}

void EmulatedPorts::set_discard_latency(std::chrono::microseconds latency)
{
    std::lock_guard lock(line_->mutex);
    line_->discard_latency = latency;
}

void EmulatedPorts::stall_next_output(std::size_t after_bytes, std::chrono::milliseconds pause)
{
    std::lock_guard lock(line_->mutex);
    line_->stall = EmulatedLine::Stall{after_bytes, pause};
}

std::vector<Bytes> EmulatedPorts::writes() const
{
    std::lock_guard lock(line_->mutex);
    return line_->writes;
}

Bytes EmulatedPorts::written() const
{
    std::lock_guard lock(line_->mutex);
    Bytes all;
    for (const Bytes& write : line_->writes)
        all.insert(all.end(), write.begin(), write.end());
    return all;
}

void EmulatedPorts::clear_written()
{
    std::lock_guard lock(line_->mutex);
    // Only the record is emptied; replies still on the timeline arrive as before.
    line_->writes.clear();
}

bool EmulatedPorts::adapter_port_open() const
{
    std::lock_guard lock(line_->mutex);
    // Unplugging does not change this: the port counts as open until its latest port object is
    // closed.
    return !line_->latest_open_closed;
}
