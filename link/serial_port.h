#pragma once
// The serial-port seam: exactly the operations the link needs. The real implementation wraps
// QSerialPort; the emulated one talks to the emulated meter.

#include "link/bytes.h"

#include <QString>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

class QThread;

// An error raised by the port itself: a port that cannot be opened, an adapter that vanished.
class SerialError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Port settings used for every exchange with the meter.
namespace port_settings {
inline constexpr int BAUD_RATE = 9600;
inline constexpr int DATA_BITS = 8;
inline constexpr int STOP_BITS = 1;
// A read call ends 3 s after it started ...
inline constexpr std::chrono::milliseconds READ_TIMEOUT{3000};
// ... or 0.5 s after the last byte, once a byte has come.
inline constexpr std::chrono::milliseconds INTER_BYTE_TIMEOUT{500};
}

class SerialPort {
public:
    virtual ~SerialPort() = default;

    // Writes every byte; returns when all have been handed to the port.
    virtual void write_all(ByteView bytes) = 0;
    // Fixed-length read: at most `count` bytes, fewer or none when a time-out ends it. A short
    // result is no error; bytes beyond `count` stay queued for the next read.
    virtual Bytes read(std::size_t count) = 0;
    // Reads on after bytes already received: at most `count` bytes, ending only when no byte
    // comes for the inter-byte time-out, counted from the call and from each byte.
    virtual Bytes read_continued(std::size_t count) = 0;
    virtual void discard_input() = 0;
    // Takes what has arrived and not been read, without waiting; input is empty afterwards, as
    // after discard_input. The link looks through it for measurements a streaming meter sent.
    virtual Bytes take_input() = 0;
    virtual void discard_output() = 0;
    virtual void close() = 0;
    // A port may only be used by the thread that owns it; its owner pushes it to the next one.
    virtual void move_to_thread(QThread* thread) { (void)thread; }
};

struct PortInfo {
    QString name;
    QString description;
    // For a USB port: "USB VID:PID=0403:6015 SER=... LOCATION=...".
    QString hardware_id;
};

// Lists the serial ports and opens one by name with the link's settings.
class SerialPorts {
public:
    virtual ~SerialPorts() = default;
    virtual std::vector<PortInfo> list() = 0;
    // Throws SerialError when the port cannot be opened.
    virtual std::unique_ptr<SerialPort> open(const QString& name) = 0;
};
