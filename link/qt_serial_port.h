#pragma once
// The real serial port and port list, on Qt SerialPort. Only the blocking API is used: the port
// is driven from threads that run no event loop.

#include "link/serial_port.h"

#include <QSerialPort>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// What a USB serial adapter tells about itself; the IDs are missing for other ports.
struct UsbIdentity {
    std::optional<std::uint16_t> vendor_id;
    std::optional<std::uint16_t> product_id;
    QString serial_number;
    QString system_location;
};

// "USB VID:PID=0403:6015 SER=A12B LOCATION=/dev/ttyUSB0" for a USB port, "n/a" otherwise.
QString hardware_id_text(const UsbIdentity& port);

// One port as the system lists it.
struct SystemPort {
    QString name;
    QString description;
    UsbIdentity usb;
};

// Where the port list comes from: the system's ports, and a summary of their device nodes that
// changes whenever a node comes, goes or is replaced (nothing where there is no such summary).
struct SystemPortSource {
    std::function<std::vector<SystemPort>()> list_ports;
    std::function<std::optional<std::string>()> fingerprint;
};

// Qt SerialPort's list and the /dev summary.
SystemPortSource system_port_source();

class QtSerialPort final : public SerialPort {
public:
    // Opens `name` (a plain port name or a full device path) with the link's settings; throws
    // SerialError when it cannot.
    explicit QtSerialPort(const QString& name);

    void write_all(ByteView bytes) override;
    Bytes read(std::size_t count) override;
    Bytes read_continued(std::size_t count) override;
    void discard_input() override;
    Bytes take_input() override;
    void discard_output() override;
    void close() override;
    void move_to_thread(QThread* thread) override;

private:
    void apply_settings();
    void require_open(const char* doing) const;
    // Reads until `count` bytes, the first-byte deadline without a byte, the inter-byte time-out
    // after the last byte, or the call's deadline, whichever comes first.
    Bytes read_until(std::size_t count, std::chrono::steady_clock::time_point first_byte_deadline,
        std::chrono::steady_clock::time_point call_deadline);
    // Waits up to `timeout` for more bytes; throws when the port fails meanwhile.
    void wait_for_bytes(std::chrono::milliseconds timeout);
    void discard(QSerialPort::Directions directions, const char* what);
    [[noreturn]] void fail(const QString& what_happened, const QString& what_to_do) const;

    QString name_;
    QSerialPort port_;
};

class QtSerialPorts final : public SerialPorts {
public:
    // `extra_ports` are listed after the system's ports: the demo and the end-to-end tests list
    // a pseudo-terminal as the meter's adapter this way.
    explicit QtSerialPorts(std::vector<PortInfo> extra_ports = {}, SystemPortSource source = system_port_source());

    std::vector<PortInfo> list() override;
    std::unique_ptr<SerialPort> open(const QString& name) override;

private:
    bool listing_outdated(const std::optional<std::string>& fingerprint) const;

    std::vector<PortInfo> extra_ports_;
    SystemPortSource source_;
    // The system's ports as last listed, and the device nodes they were listed from.
    std::vector<PortInfo> system_ports_;
    std::optional<std::string> listed_fingerprint_;
    // A USB port was listed without its IDs: list again until they are known.
    bool usb_ids_pending_ = false;
};
