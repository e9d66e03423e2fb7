#include "fuzz/fuzzed_port.h"

#include "link/frames.h"

#include <algorithm>
#include <chrono>
#include <string>

namespace {
// One input byte decides an operation's fate; this value makes it fail. An input that is used
// up reads as zero, so nothing fails after it.
constexpr std::uint8_t FAILS = 0xFF;
// ... and for the port scan, this value finds no adapter.
constexpr std::uint8_t UNPLUGGED = 0xFE;
// Burst header: the low bits the length, the top bit whether a read that runs it dry ends at
// the read's limit rather than at a gap.
constexpr std::uint8_t BURST_LENGTH_MASK = 0x7F;
constexpr std::uint8_t BURST_AT_READ_LIMIT = 0x80;
// A byte takes about a millisecond on the line at 9600 baud.
constexpr std::chrono::milliseconds BYTE_TIME{1};

const PortInfo ADAPTER{"ttyUSB0", "USB Serial Port", "USB VID:PID=0403:6015 SER=FUZZ0001 LOCATION=1-1:1.0"};
const PortInfo PLAIN_PORT{"ttyS0", "Serial Port", "n/a"};
}

void FuzzedLine::maybe_fail(const char* operation)
{
    if (input_.ConsumeIntegral<std::uint8_t>() == FAILS)
        throw SerialError(std::string(operation) + " failed: the adapter is gone");
}

void FuzzedLine::start_next_burst()
{
    const auto header = input_.ConsumeIntegral<std::uint8_t>();
    burst_left_ = header & BURST_LENGTH_MASK;
    burst_ends_at_read_limit_ = (header & BURST_AT_READ_LIMIT) != 0;
}

Bytes FuzzedLine::read(std::size_t count)
{
    maybe_fail("Read");
    if (burst_left_ == 0)
        start_next_burst();
    const std::size_t wanted = std::min(count, burst_left_);
    Bytes bytes = input_.ConsumeBytes<std::uint8_t>(wanted);
    burst_left_ -= wanted;
    if (bytes.size() < wanted)
        burst_left_ = 0;
    delivered_.insert(delivered_.end(), bytes.begin(), bytes.end());

    clock_.sleep_for(BYTE_TIME * static_cast<long long>(bytes.size()));
    if (bytes.empty())
        clock_.sleep_for(port_settings::READ_TIMEOUT);
    else if (bytes.size() < count)
        clock_.sleep_for(burst_ends_at_read_limit_ ? port_settings::READ_TIMEOUT : port_settings::INTER_BYTE_TIMEOUT);
    return bytes;
}

void FuzzedPort::write_all(ByteView bytes)
{
    (void)bytes;
    line_.maybe_fail("Write");
}

Bytes FuzzedPort::read(std::size_t count) { return line_.read(count); }

Bytes FuzzedPort::read_continued(std::size_t count) { return line_.read(count); }

void FuzzedPort::discard_input()
{
    line_.maybe_fail("Discarding input");
    line_.discard_burst();
}

// The rest of the burst comes as it would to a read, so what the link keeps of it is checked too.
Bytes FuzzedPort::take_input()
{
    line_.maybe_fail("Taking the input");
    Bytes taken = line_.read(SIZE_OF_DATA_POINT * 2);
    line_.discard_burst();
    return taken;
}

void FuzzedPort::discard_output() { line_.maybe_fail("Discarding output"); }

void FuzzedPort::close() { line_.maybe_fail("Closing the port"); }

std::vector<PortInfo> FuzzedPorts::list()
{
    const auto fate = line_.input().ConsumeIntegral<std::uint8_t>();
    if (fate == FAILS)
        throw SerialError("Port scan failed");
    if (fate == UNPLUGGED)
        return {PLAIN_PORT};
    return {PLAIN_PORT, ADAPTER};
}

std::unique_ptr<SerialPort> FuzzedPorts::open(const QString& name)
{
    line_.maybe_fail(("Opening " + name.toStdString()).c_str());
    return std::make_unique<FuzzedPort>(line_);
}
