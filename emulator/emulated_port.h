#pragma once
// The emulated meter on an in-process serial line, in virtual time. Every byte the meter sends
// has a virtual arrival time; a read waits by moving the VirtualClock, so a test sees the same
// read time-outs as the link does on a real line, without sleeping.

#include "emulator/meter_emulator.h"
#include "emulator/virtual_clock.h"
#include "link/serial_port.h"

#include <QString>

#include <chrono>
#include <memory>
#include <vector>

struct EmulatedLine;

// The meter's USB serial adapter as the port list shows it.
inline const PortInfo EMULATED_ADAPTER{
    "ttyUSB0", "USB Serial Port", "USB VID:PID=0403:6015 SER=EMU0001 LOCATION=1-1:1.0"};
// A port with nothing on it.
inline const PortInfo EMULATED_PLAIN_PORT{"ttyS0", "Serial Port", "n/a"};

// One opened port. Only the adapter's port reaches the meter; any other port is a silent line.
class EmulatedPort final : public SerialPort {
public:
    EmulatedPort(std::shared_ptr<EmulatedLine> line, QString name, std::uint64_t open_number);

    void write_all(ByteView bytes) override;
    Bytes read(std::size_t count) override;
    Bytes read_continued(std::size_t count) override;
    void discard_input() override;
    Bytes take_input() override;
    void discard_output() override;
    void close() override;

private:
    bool reaches_meter() const;
    void require_open() const;
    void require_adapter() const;
    void require_usable() const;
    Bytes read_until(std::size_t count, VirtualClock::Micros first_byte_wait, VirtualClock::Micros call_limit);

    std::shared_ptr<EmulatedLine> line_;
    QString name_;
    std::uint64_t open_number_;
    bool closed_ = false;
};

class EmulatedPorts final : public SerialPorts {
public:
    // Lists EMULATED_PLAIN_PORT and EMULATED_ADAPTER, the meter on the adapter. Both referents
    // must outlive every port opened here.
    EmulatedPorts(MeterEmulator& meter, VirtualClock& clock);

    std::vector<PortInfo> list() override;
    // Throws SerialError for a name not listed, or while open failures are switched on.
    std::unique_ptr<SerialPort> open(const QString& name) override;

    // The ports listed; the meter is on the port named `meter_port`, which is listed only while
    // the adapter is plugged in.
    void set_ports(std::vector<PortInfo> ports, const QString& meter_port = EMULATED_ADAPTER.name);
    // Unplugging makes an open port on the adapter fail once its arrived bytes are read; after
    // plugging in again the port must be opened anew.
    void unplug();
    void plug();
    bool plugged() const;
    void set_open_fails(bool fails);
    // Meter output paced at 9600 baud, ten bits a byte; otherwise a reply arrives at once.
    void set_paced(bool paced);
    // How often the meter takes a measurement while streaming, in virtual time.
    void set_measurement_interval(std::chrono::milliseconds interval);
    // How long after the call a discard of input takes effect, as on a real line where bytes
    // keep arriving while the host gets round to it; none by default.
    void set_discard_latency(std::chrono::microseconds latency);
    // The meter's next output stops for `pause` after its first `after_bytes` bytes; once.
    void stall_next_output(std::size_t after_bytes, std::chrono::milliseconds pause);

    // What the host wrote to the adapter's port, one entry per write, across every open.
    std::vector<Bytes> writes() const;
    Bytes written() const;
    void clear_written();
    // Whether the adapter's port, as last opened, is still open: not closed since.
    bool adapter_port_open() const;

private:
    std::shared_ptr<EmulatedLine> line_;
};
