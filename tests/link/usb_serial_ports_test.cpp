// The USB serial ports as sysfs shows them: each ttyUSB*/ttyACM* with the IDs of the USB device
// above it, other ttys left out.

#include "link/usb_serial_ports.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

struct Attributes {
    const char* vendor;  // null: not published yet
    const char* product;
    const char* serial;
    const char* name;
};

// A USB device at `device` with its attributes, a tty whose device link points at `tty_device`
// below it, as /sys/class/tty/<tty>/device does.
void add_tty(
    const QDir& sys, const QString& tty, const QString& device, const QString& tty_device, const Attributes& attributes)
{
    ASSERT_TRUE(sys.mkpath(tty_device));
    const auto write = [&](const char* file, const char* text) {
        if (!text)
            return;
        QFile out(sys.filePath(device + "/" + file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(text) + '\n');
    };
    write("idVendor", attributes.vendor);
    write("idProduct", attributes.product);
    write("serial", attributes.serial);
    write("product", attributes.name);
    ASSERT_TRUE(sys.mkpath("class/tty/" + tty));
    ASSERT_TRUE(QFile::link(sys.filePath(tty_device), sys.filePath("class/tty/" + tty + "/device")));
}

TEST(UsbSerialPorts, EachUsbTtyWithTheIdsOfItsDevice)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir sys(root.path());
    // An FTDI adapter: the tty's device is the usb-serial port below the interface.
    add_tty(sys, "ttyUSB0", "devices/usb1/1-1", "devices/usb1/1-1/1-1:1.0/ttyUSB0",
        {"0403", "6015", "A12B", "FT230X Basic UART"});
    // A CDC device: the tty's device is the interface itself.
    add_tty(sys, "ttyACM0", "devices/usb1/1-2", "devices/usb1/1-2/1-2:1.0", {"2341", "0043", nullptr, "Uno"});
    // Just plugged in: the device has not published its IDs yet.
    add_tty(
        sys, "ttyUSB1", "devices/usb1/1-3", "devices/usb1/1-3/1-3:1.0/ttyUSB1", {nullptr, nullptr, nullptr, nullptr});
    // Not USB, and never the meter's adapter.
    add_tty(sys, "ttyS0", "devices/platform/serial8250", "devices/platform/serial8250/tty/ttyS0",
        {nullptr, nullptr, nullptr, nullptr});

    const std::vector<SystemPort> ports = usb_serial_ports(sys.filePath("class/tty").toLocal8Bit().constData());

    struct Expected {
        const char* name;
        const char* description;
        const char* hardware_id;
    };
    const Expected expected[] = {
        {"ttyACM0", "Uno", "USB VID:PID=2341:0043 SER= LOCATION=/dev/ttyACM0"},
        {"ttyUSB0", "FT230X Basic UART", "USB VID:PID=0403:6015 SER=A12B LOCATION=/dev/ttyUSB0"},
        {"ttyUSB1", "", "n/a"},
    };
    ASSERT_EQ(ports.size(), std::size(expected));
    for (std::size_t i = 0; i < ports.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(ports[i].name, expected[i].name);
        EXPECT_EQ(ports[i].description, expected[i].description);
        EXPECT_EQ(hardware_id_text(ports[i].usb), expected[i].hardware_id);
    }
}

TEST(UsbSerialPorts, NoneWhereThereIsNoTtyClass) { EXPECT_TRUE(usb_serial_ports("/nonexistent/class/tty").empty()); }

}
