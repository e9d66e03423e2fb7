#include "link/adapter_latency.h"

#include "link/printable_text.h"
#include "link/trace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {
const char* const USB_SERIAL_DEVICES = "/sys/bus/usb-serial/devices";
const char* const LATENCY_FILE = "latency_timer";
const QByteArray LOWEST_LATENCY_MS = "1";
// A latency_timer file holds a few digits; reading no more keeps a strange file from being read whole.
constexpr qint64 LONGEST_VALUE = 16;

// "/dev/ttyUSB0", a link to it such as /dev/serial/by-id/..., or "ttyUSB0": the device's own name.
QString device_name(const QString& port_name)
{
    const QString target = QFileInfo(port_name).canonicalFilePath();
    return QFileInfo(target.isEmpty() ? port_name : target).fileName();
}

void trace(const QString& file, const QString& what)
{
    trace_line(link_trace, QStringLiteral("Adapter latency timer %1: %2").arg(file, what).toStdString());
}

// The value in the file, or nothing after tracing why there is none usable.
std::optional<QByteArray> read_latency(const QString& path)
{
    QFile file(path);
    if (!file.exists()) {
        trace(path, QStringLiteral("missing, the latency stays as it is"));
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        trace(path, QStringLiteral("cannot be read (%1), the latency stays as it is").arg(file.errorString()));
        return std::nullopt;
    }
    const QByteArray value = file.read(LONGEST_VALUE).trimmed();
    bool is_number = false;
    value.toUInt(&is_number);
    if (!is_number) {
        trace(path,
            QStringLiteral("holds no number (\"%1\"), the latency stays as it is")
                .arg(printable_text(QString::fromLatin1(value))));
        return std::nullopt;
    }
    return value;
}

// Empty when the value was written, else why not.
QString write_latency(const QString& path, const QByteArray& value)
{
    QFile file(path);
    // Never creates the file: a missing one is not ours to make.
    if (!file.open(QIODevice::WriteOnly | QIODevice::ExistingOnly))
        return file.errorString();
    if (file.write(value) != value.size() || !file.flush())
        return file.errorString();
    return {};
}
}

AdapterLatencyLowered::AdapterLatencyLowered(const QString& usb_serial_devices, const QString& port_name)
    : latency_file_(QDir(usb_serial_devices.isEmpty() ? QString::fromLatin1(USB_SERIAL_DEVICES) : usb_serial_devices)
                        .filePath(device_name(port_name) + QLatin1Char('/') + QLatin1String(LATENCY_FILE)))
{
    const auto old_value = read_latency(latency_file_);
    if (!old_value)
        return;
    if (const QString problem = write_latency(latency_file_, LOWEST_LATENCY_MS); !problem.isEmpty()) {
        trace(latency_file_,
            QStringLiteral("cannot be written (%1), the latency stays at %2 ms")
                .arg(problem, QString::fromLatin1(*old_value)));
        return;
    }
    old_value_ = *old_value;
    trace(latency_file_,
        QStringLiteral("lowered from %1 to %2 ms")
            .arg(QString::fromLatin1(old_value_), QString::fromLatin1(LOWEST_LATENCY_MS)));
}

AdapterLatencyLowered::~AdapterLatencyLowered()
{
    if (old_value_.isEmpty())
        return;
    if (const QString problem = write_latency(latency_file_, old_value_); !problem.isEmpty())
        trace(latency_file_,
            QStringLiteral("cannot be put back to %1 ms (%2); unplugging the adapter resets it")
                .arg(QString::fromLatin1(old_value_), problem));
    else
        trace(latency_file_, QStringLiteral("back to %1 ms").arg(QString::fromLatin1(old_value_)));
}
