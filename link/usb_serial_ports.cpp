#include "link/usb_serial_ports.h"

#include "link/device_fingerprint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {
// Linux names the nodes of USB serial adapters so; other ttys are never the meter's adapter.
const QStringList USB_SERIAL_PATTERNS{QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")};
// A USB device's attributes, in the folder of the device the tty's interface belongs to.
const QString VENDOR_FILE = QStringLiteral("idVendor");
const QString PRODUCT_FILE = QStringLiteral("idProduct");
const QString SERIAL_FILE = QStringLiteral("serial");
const QString PRODUCT_NAME_FILE = QStringLiteral("product");
// An attribute holds a line of text; reading no more keeps a strange file from being read whole.
constexpr qint64 ATTRIBUTE_LIMIT = 256;
const QString DEVICE_NODES = QStringLiteral("/dev/");

QString attribute(const QDir& device, const QString& name)
{
    QFile file(device.filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(ATTRIBUTE_LIMIT)).trimmed();
}

std::optional<std::uint16_t> hex_id(const QString& text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    if (!ok || text.size() != 4)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// The nearest folder above the tty's device that holds a USB vendor ID: the USB device itself.
std::optional<QDir> usb_device_of(const QString& tty_entry)
{
    QString folder = QFileInfo(tty_entry + QStringLiteral("/device")).canonicalFilePath();
    while (!folder.isEmpty() && !QDir(folder).isRoot()) {
        if (QFileInfo::exists(folder + QLatin1Char('/') + VENDOR_FILE))
            return QDir(folder);
        folder = QFileInfo(folder).path();
    }
    return std::nullopt;
}

SystemPort usb_serial_port(const QDir& tty_class, const QString& name)
{
    SystemPort port{name, {}, {}};
    port.usb.system_location = DEVICE_NODES + name;
    if (const auto device = usb_device_of(tty_class.filePath(name))) {
        port.usb.vendor_id = hex_id(attribute(*device, VENDOR_FILE));
        port.usb.product_id = hex_id(attribute(*device, PRODUCT_FILE));
        port.usb.serial_number = attribute(*device, SERIAL_FILE);
        port.description = attribute(*device, PRODUCT_NAME_FILE);
    }
    return port;
}
}

std::vector<SystemPort> usb_serial_ports(const char* tty_class_folder)
{
    const QDir tty_class(QString::fromLocal8Bit(tty_class_folder));
    std::vector<SystemPort> ports;
    for (const QString& name : tty_class.entryList(USB_SERIAL_PATTERNS, QDir::AllEntries | QDir::System, QDir::Name))
        ports.push_back(usb_serial_port(tty_class, name));
    return ports;
}

SystemPortSource usb_serial_port_source()
{
#ifdef Q_OS_LINUX
    return {[] { return usb_serial_ports(); }, [] { return serial_device_fingerprint(); }};
#else
    return system_port_source();
#endif
}
