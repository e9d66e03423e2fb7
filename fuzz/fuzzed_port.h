#pragma once
// A serial line whose every event comes from the fuzz input: the port list, opening, each
// write, read and discard, and each of them can fail as an adapter that vanished does.
//
// The meter's output arrives in bursts: a burst header (its length, and whether a read that
// runs it dry ends at the read's limit or at a gap), then that many bytes. A read takes bytes
// from the current burst; a read that finds an empty burst sees silence. Once the input is used
// up the line is silent and nothing fails, so every loop of the link ends.

#include "emulator/virtual_clock.h"
#include "link/serial_port.h"

#include <fuzzer/FuzzedDataProvider.h>

class FuzzedLine {
public:
    FuzzedLine(FuzzedDataProvider& input, VirtualClock& clock) : input_(input), clock_(clock) {}

    // Throws SerialError when the input says this operation fails.
    void maybe_fail(const char* operation);
    Bytes read(std::size_t count);
    // Throws away what is left of the current burst.
    void discard_burst() { burst_left_ = 0; }
    // Every byte a read returned, in order: nothing the link publishes may come from elsewhere.
    const Bytes& delivered() const { return delivered_; }
    FuzzedDataProvider& input() { return input_; }

private:
    void start_next_burst();

    FuzzedDataProvider& input_;
    VirtualClock& clock_;
    std::size_t burst_left_ = 0;
    bool burst_ends_at_read_limit_ = false;
    Bytes delivered_;
};

class FuzzedPort final : public SerialPort {
public:
    explicit FuzzedPort(FuzzedLine& line) : line_(line) {}

    void write_all(ByteView bytes) override;
    Bytes read(std::size_t count) override;
    Bytes read_continued(std::size_t count) override;
    void discard_input() override;
    Bytes take_input() override;
    void discard_output() override;
    void close() override;

private:
    FuzzedLine& line_;
};

class FuzzedPorts final : public SerialPorts {
public:
    explicit FuzzedPorts(FuzzedLine& line) : line_(line) {}

    // The meter's adapter and a plain port; no adapter, or a failed scan, when the input says so.
    std::vector<PortInfo> list() override;
    std::unique_ptr<SerialPort> open(const QString& name) override;

private:
    FuzzedLine& line_;
};
