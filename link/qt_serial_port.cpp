#include "link/qt_serial_port.h"

#include "link/device_fingerprint.h"

#include <QSerialPortInfo>
#include <QThread>

#include <algorithm>
#include <iterator>

namespace {
using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

// A write that has not reached the driver by then is stuck: a frame takes well under a second at
// 9600 baud.
constexpr milliseconds WRITE_TIMEOUT{5000};

const QString CHECK_ADAPTER = QStringLiteral("Check that the meter's USB adapter is plugged in.");

// Rounded up: a read that ended a fraction of a millisecond before its limit would look, to the
// streaming step, like one ended by a gap, and the record still arriving would be thrown away.
milliseconds time_left(SteadyClock::time_point deadline)
{
    return std::max(milliseconds{0}, std::chrono::ceil<milliseconds>(deadline - SteadyClock::now()));
}

// Names the system gives the nodes of USB serial adapters (Linux, macOS).
const QLatin1String USB_SERIAL_NAMES[]
    = {QLatin1String("ttyUSB"), QLatin1String("ttyACM"), QLatin1String("cu.usb"), QLatin1String("tty.usb")};

// A USB adapter whose IDs the system has not published yet: it may do so just after the node
// appears. Other ports never have IDs.
bool usb_ids_pending(const SystemPort& port)
{
    const bool usb = std::any_of(std::begin(USB_SERIAL_NAMES), std::end(USB_SERIAL_NAMES),
        [&](QLatin1String prefix) { return port.name.startsWith(prefix); });
    return usb && (!port.usb.vendor_id || !port.usb.product_id);
}

QString hex4(std::uint16_t value) { return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper(); }

UsbIdentity usb_identity(const QSerialPortInfo& info)
{
    UsbIdentity port;
    if (info.hasVendorIdentifier())
        port.vendor_id = info.vendorIdentifier();
    if (info.hasProductIdentifier())
        port.product_id = info.productIdentifier();
    port.serial_number = info.serialNumber();
    port.system_location = info.systemLocation();
    return port;
}
}

SystemPortSource system_port_source()
{
    return {[] {
                std::vector<SystemPort> ports;
                for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
                    ports.push_back({info.portName(), info.description(), usb_identity(info)});
                return ports;
            },
        [] { return serial_device_fingerprint(); }};
}

QString hardware_id_text(const UsbIdentity& port)
{
    if (!port.vendor_id || !port.product_id)
        return QStringLiteral("n/a");
    return QStringLiteral("USB VID:PID=%1:%2 SER=%3 LOCATION=%4")
        .arg(hex4(*port.vendor_id), hex4(*port.product_id), port.serial_number, port.system_location);
}

QtSerialPort::QtSerialPort(const QString& name) : name_(name)
{
    port_.setPortName(name);
    apply_settings();
    if (!port_.open(QIODevice::ReadWrite))
        fail(QStringLiteral("cannot be opened (%1)").arg(port_.errorString()),
            CHECK_ADAPTER + QStringLiteral(" Close any other program that uses the port."));
}

void QtSerialPort::apply_settings()
{
    port_.setBaudRate(port_settings::BAUD_RATE);
    static_assert(port_settings::DATA_BITS == 8 && port_settings::STOP_BITS == 1);
    port_.setDataBits(QSerialPort::Data8);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setParity(QSerialPort::NoParity);
    port_.setFlowControl(QSerialPort::NoFlowControl);
}

void QtSerialPort::write_all(ByteView bytes)
{
    require_open("write to");
    const auto size = static_cast<qint64>(bytes.size());
    port_.clearError();
    if (port_.write(reinterpret_cast<const char*>(bytes.data()), size) != size)
        fail(QStringLiteral("refused %1 bytes (%2)").arg(size).arg(port_.errorString()), CHECK_ADAPTER);
    const auto deadline = SteadyClock::now() + WRITE_TIMEOUT;
    while (port_.bytesToWrite() > 0) {
        const auto left = time_left(deadline);
        if (left.count() == 0)
            fail(QStringLiteral("did not take %1 bytes within %2 s")
                     .arg(port_.bytesToWrite())
                     .arg(WRITE_TIMEOUT.count() / 1000),
                CHECK_ADAPTER);
        port_.clearError();
        if (!port_.waitForBytesWritten(static_cast<int>(left.count())) && port_.error() != QSerialPort::TimeoutError
            && port_.error() != QSerialPort::NoError)
            fail(QStringLiteral("write failed (%1)").arg(port_.errorString()), CHECK_ADAPTER);
    }
}

Bytes QtSerialPort::read(std::size_t count)
{
    const auto call_deadline = SteadyClock::now() + port_settings::READ_TIMEOUT;
    return read_until(count, call_deadline, call_deadline);
}

Bytes QtSerialPort::read_continued(std::size_t count)
{
    return read_until(count, SteadyClock::now() + port_settings::INTER_BYTE_TIMEOUT, SteadyClock::time_point::max());
}

Bytes QtSerialPort::read_until(
    std::size_t count, SteadyClock::time_point first_byte_deadline, SteadyClock::time_point call_deadline)
{
    require_open("read from");
    Bytes received;
    received.reserve(count);
    auto deadline = first_byte_deadline;
    while (received.size() < count) {
        const auto available = static_cast<std::size_t>(port_.bytesAvailable());
        if (available > 0) {
            // Only what was asked for leaves Qt's buffer; the rest waits for the next read.
            const std::size_t wanted = std::min(available, count - received.size());
            const std::size_t old_size = received.size();
            received.resize(old_size + wanted);
            const qint64 taken
                = port_.read(reinterpret_cast<char*>(received.data() + old_size), static_cast<qint64>(wanted));
            received.resize(old_size + static_cast<std::size_t>(std::max<qint64>(taken, 0)));
            deadline = std::min(call_deadline, SteadyClock::now() + port_settings::INTER_BYTE_TIMEOUT);
            continue;
        }
        const auto left = time_left(deadline);
        if (left.count() == 0)
            break;
        wait_for_bytes(left);
    }
    return received;
}

void QtSerialPort::wait_for_bytes(milliseconds timeout)
{
    port_.clearError();
    if (port_.waitForReadyRead(static_cast<int>(timeout.count())))
        return;
    const auto error = port_.error();
    if (error == QSerialPort::TimeoutError || error == QSerialPort::NoError)
        return;
    if (error == QSerialPort::ResourceError)
        fail(QStringLiteral("vanished while reading (%1)").arg(port_.errorString()),
            QStringLiteral("Plug the meter's USB adapter back in."));
    fail(QStringLiteral("read failed (%1)").arg(port_.errorString()), CHECK_ADAPTER);
}

void QtSerialPort::discard_input() { discard(QSerialPort::Input, "input"); }

Bytes QtSerialPort::take_input()
{
    require_open("read from");
    // What the system holds reaches Qt's buffer only through a wait.
    wait_for_bytes(milliseconds{0});
    const QByteArray waiting = port_.readAll();
    discard(QSerialPort::Input, "input");
    return Bytes(waiting.begin(), waiting.end());
}

void QtSerialPort::discard_output() { discard(QSerialPort::Output, "output"); }

void QtSerialPort::discard(QSerialPort::Directions directions, const char* what)
{
    require_open("discard the data of");
    // clear() also empties Qt's own buffer for that direction.
    if (!port_.clear(directions))
        fail(QStringLiteral("cannot discard its %1 (%2)").arg(QLatin1String(what), port_.errorString()), CHECK_ADAPTER);
}

void QtSerialPort::close()
{
    if (port_.isOpen())
        port_.close();
}

void QtSerialPort::move_to_thread(QThread* thread) { port_.moveToThread(thread); }

void QtSerialPort::require_open(const char* doing) const
{
    if (!port_.isOpen())
        fail(QStringLiteral("is closed; cannot %1 it").arg(QLatin1String(doing)),
            QStringLiteral("Open the port again."));
}

void QtSerialPort::fail(const QString& what_happened, const QString& what_to_do) const
{
    throw SerialError(QStringLiteral("Serial port %1 %2. %3").arg(name_, what_happened, what_to_do).toStdString());
}

QtSerialPorts::QtSerialPorts(std::vector<PortInfo> extra_ports, SystemPortSource source)
    : extra_ports_(std::move(extra_ports))
    , source_(std::move(source))
{
}

bool QtSerialPorts::listing_outdated(const std::optional<std::string>& fingerprint) const
{
    return !fingerprint || fingerprint != listed_fingerprint_ || usb_ids_pending_;
}

std::vector<PortInfo> QtSerialPorts::list()
{
    const std::optional<std::string> fingerprint = source_.fingerprint();
    if (listing_outdated(fingerprint)) {
        system_ports_.clear();
        usb_ids_pending_ = false;
        for (const SystemPort& port : source_.list_ports()) {
            system_ports_.push_back({port.name, port.description, hardware_id_text(port.usb)});
            usb_ids_pending_ = usb_ids_pending_ || usb_ids_pending(port);
        }
        listed_fingerprint_ = fingerprint;
    }
    std::vector<PortInfo> ports = system_ports_;
    ports.insert(ports.end(), extra_ports_.begin(), extra_ports_.end());
    return ports;
}

std::unique_ptr<SerialPort> QtSerialPorts::open(const QString& name) { return std::make_unique<QtSerialPort>(name); }
