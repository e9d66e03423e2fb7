#include "testbed/emulated_link.h"
#include "testbed/firmware_image.h"
#include "emulator/sample_measurements.h"
#include "link/adapter_latency.h"
#include "link/trace.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <unistd.h>

namespace {
// A folder laid out as Linux lists USB serial adapters: <device>/latency_timer.
class FakeUsbSerialDevices {
public:
    QString path() const { return root_.path(); }
    QString latency_file(const QString& device = QStringLiteral("ttyUSB0")) const
    {
        return root_.filePath(device + QStringLiteral("/latency_timer"));
    }
    QString device_folder(const QString& device = QStringLiteral("ttyUSB0")) const
    {
        const QString folder = root_.filePath(device);
        QDir().mkpath(folder);
        return folder;
    }
    void put(const QByteArray& value, const QString& device = QStringLiteral("ttyUSB0")) const
    {
        device_folder(device);
        QFile file(latency_file(device));
        if (!file.open(QIODevice::WriteOnly) || file.write(value) != value.size())
            ADD_FAILURE() << "cannot write " << latency_file(device).toStdString();
    }
    // What the file holds; empty when it cannot be read.
    QByteArray value(const QString& device = QStringLiteral("ttyUSB0")) const
    {
        QFile file(latency_file(device));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir root_;
};

// The trace lines written while it lives.
class TraceLines {
public:
    TraceLines()
    {
        set_trace_sink([this](std::string_view line) { lines_.emplace_back(line); });
    }
    ~TraceLines() { set_trace_sink({}); }
    std::string joined() const
    {
        std::string text;
        for (const std::string& line : lines_)
            text += line + '\n';
        return text;
    }
    bool holds(const std::string& part) const { return joined().find(part) != std::string::npos; }

private:
    std::vector<std::string> lines_;
};

TEST(AdapterLatency, is_lowered_while_it_lives_and_put_back_after)
{
    // Where the port name leads the adapter's device name from.
    struct Case {
        const char* port;
        std::function<QString(const QTemporaryDir&)> port_name;
    };
    const Case cases[] = {
        {"device path", [](const QTemporaryDir&) { return QStringLiteral("/dev/ttyUSB0"); }},
        {"port name", [](const QTemporaryDir&) { return QStringLiteral("ttyUSB0"); }},
        {"link to the device, as in /dev/serial/by-id",
            [](const QTemporaryDir& dev) {
                QFile(dev.filePath("ttyUSB0")).open(QIODevice::WriteOnly);
                const QString link = dev.filePath("usb-adapter-if00-port0");
                QFile::link(dev.filePath("ttyUSB0"), link);
                return link;
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        const FakeUsbSerialDevices sysfs;
        sysfs.put("16\n");
        const QTemporaryDir dev;
        const QString port_name = c.port_name(dev);
        const TraceLines trace;
        {
            const AdapterLatencyLowered lowered(sysfs.path(), port_name);
            EXPECT_EQ(sysfs.value(), "1");
        }
        EXPECT_EQ(sysfs.value(), "16");
        EXPECT_TRUE(trace.holds("lowered from 16 to 1 ms")) << trace.joined();
        EXPECT_TRUE(trace.holds("back to 16 ms")) << trace.joined();
    }
}

// Each of these leaves the timer as it was and says so in the trace, naming the file.
TEST(AdapterLatency, stays_unchanged_where_the_file_is_missing_or_unusable)
{
    struct Case {
        const char* file;
        std::function<void(const FakeUsbSerialDevices&)> prepare;
        std::string trace_holds;
    };
    const Case cases[] = {
        {"no folder for the device", [](const FakeUsbSerialDevices&) {}, "missing"},
        {"device folder without the file", [](const FakeUsbSerialDevices& sysfs) { sysfs.device_folder(); }, "missing"},
        {"a folder in place of the file",
            [](const FakeUsbSerialDevices& sysfs) { QDir().mkpath(sysfs.latency_file()); }, "cannot be read"},
        {"no number in the file", [](const FakeUsbSerialDevices& sysfs) { sysfs.put("fast\n"); },
            "holds no number (\"fast\")"},
        {"an empty file", [](const FakeUsbSerialDevices& sysfs) { sysfs.put(""); }, "holds no number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const FakeUsbSerialDevices sysfs;
        c.prepare(sysfs);
        const QByteArray before = sysfs.value();
        const TraceLines trace;
        {
            const AdapterLatencyLowered lowered(sysfs.path(), QStringLiteral("/dev/ttyUSB0"));
            EXPECT_EQ(sysfs.value(), before);
        }
        EXPECT_EQ(sysfs.value(), before);
        EXPECT_TRUE(trace.holds(sysfs.latency_file().toStdString() + ": " + c.trace_holds)) << trace.joined();
        EXPECT_FALSE(trace.holds("lowered")) << trace.joined();
    }
}

TEST(AdapterLatency, stays_unchanged_where_the_file_cannot_be_written)
{
    const FakeUsbSerialDevices sysfs;
    if (geteuid() != 0) {
        sysfs.put("16\n");
        ASSERT_TRUE(
            QFile::setPermissions(sysfs.latency_file(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    } else {
        // Root writes past any file mode; a kernel attribute that has no write side refuses even root.
        const QString read_only_attribute = QStringLiteral("/sys/devices/system/cpu/kernel_max");
        if (!QFileInfo(read_only_attribute).isReadable())
            GTEST_SKIP() << "running as root, and " << read_only_attribute.toStdString()
                         << " is not there to stand for a file root cannot write";
        sysfs.device_folder();
        ASSERT_TRUE(QFile::link(read_only_attribute, sysfs.latency_file()));
    }
    const QByteArray before = sysfs.value();
    ASSERT_FALSE(before.isEmpty());
    const TraceLines trace;
    {
        const AdapterLatencyLowered lowered(sysfs.path(), QStringLiteral("ttyUSB0"));
        EXPECT_EQ(sysfs.value(), before);
    }
    EXPECT_EQ(sysfs.value(), before);
    EXPECT_TRUE(trace.holds(sysfs.latency_file().toStdString() + ": cannot be written")) << trace.joined();
    EXPECT_TRUE(trace.holds("the latency stays at " + before.trimmed().toStdString() + " ms")) << trace.joined();
}

// The meter's adapter as the link opens it, noting the latency timer at each write to the meter.
class LatencyNotingPorts final : public SerialPorts {
public:
    LatencyNotingPorts(SerialPorts& ports, std::function<QByteArray()> latency) : ports_(ports), latency_(latency) {}

    std::vector<PortInfo> list() override { return ports_.list(); }
    std::unique_ptr<SerialPort> open(const QString& name) override
    {
        return std::make_unique<NotingPort>(ports_.open(name), *this);
    }

    std::vector<QByteArray> seen_at_writes;

private:
    class NotingPort final : public SerialPort {
    public:
        NotingPort(std::unique_ptr<SerialPort> port, LatencyNotingPorts& ports) : port_(std::move(port)), ports_(ports)
        {
        }
        void write_all(ByteView bytes) override
        {
            ports_.seen_at_writes.push_back(ports_.latency_());
            port_->write_all(bytes);
        }
        Bytes read(std::size_t count) override { return port_->read(count); }
        Bytes read_continued(std::size_t count) override { return port_->read_continued(count); }
        void discard_input() override { port_->discard_input(); }
        Bytes take_input() override { return port_->take_input(); }
        void discard_output() override { port_->discard_output(); }
        void close() override { port_->close(); }

    private:
        std::unique_ptr<SerialPort> port_;
        LatencyNotingPorts& ports_;
    };

    SerialPorts& ports_;
    std::function<QByteArray()> latency_;
};

TEST(AdapterLatency, a_bulk_download_runs_with_the_timer_lowered)
{
    EmulatedLink f;
    f.meter.add_measurements(insulation_test_measurements(3, QDateTime(QDate(2024, 3, 1), QTime(9, 0))));
    const FakeUsbSerialDevices sysfs;
    sysfs.put("16\n", EMULATED_ADAPTER.name);
    LatencyNotingPorts ports(f.ports, [&] { return sysfs.value(EMULATED_ADAPTER.name); });
    LinkDevices devices = f.devices();
    devices.ports = &ports;
    devices.usb_serial_devices = sysfs.path();
    f.link.emplace(f.state, devices);
    ASSERT_TRUE(f.state.connection);
    ports.seen_at_writes.clear();

    f.state.acquire_bulk_data_flag = true;
    f.tick();

    EXPECT_EQ(f.state.num_records, 3);
    EXPECT_EQ(ports.seen_at_writes, std::vector<QByteArray>{"1"});
    EXPECT_EQ(sysfs.value(EMULATED_ADAPTER.name).trimmed(), "16");
}

TEST(AdapterLatency, an_upgrade_runs_with_the_timer_lowered_from_the_bootloader_on)
{
    EmulatedLink f;
    QTemporaryDir firmware;
    write_image_file(firmware.filePath("KLD540C_3.16.bin"), made_up_image(1024));
    const FakeUsbSerialDevices sysfs;
    sysfs.put("16\n", EMULATED_ADAPTER.name);
    LatencyNotingPorts ports(f.ports, [&] { return sysfs.value(EMULATED_ADAPTER.name).trimmed(); });
    LinkDevices devices = f.devices();
    devices.ports = &ports;
    devices.usb_serial_devices = sysfs.path();
    devices.firmware_folder = firmware.path();
    Connect& link = f.link.emplace(f.state, devices);
    ports.seen_at_writes.clear();

    f.state.request_firmware_update_flag = true;
    f.tick();
    link.wait_for_upgrade_worker();

    ASSERT_EQ(f.state.firmware_update_progress, 100);
    // The model request that chooses the image goes first, at the adapter's own pace.
    ASSERT_GT(ports.seen_at_writes.size(), 2u);
    EXPECT_EQ(ports.seen_at_writes.front(), "16");
    EXPECT_TRUE(std::all_of(ports.seen_at_writes.begin() + 1, ports.seen_at_writes.end(),
        [](const QByteArray& latency) { return latency == "1"; }));
    EXPECT_EQ(sysfs.value(EMULATED_ADAPTER.name).trimmed(), "16");
}
}
