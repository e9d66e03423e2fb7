// The meter among other devices on the same kind of adapter: the link finds it in any name
// order, leaves alone a device that answers with bytes no meter sends, and keeps the meter by its
// serial number when its port is renamed.

#include "testbed/emulated_link.h"
#include "link/frames.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

const RecordedBox NOT_COMPATIBLE{BoxKind::warning, "Warning", "This device is not compatible with Tesmar Connect 2.0"};

enum class Device { meter, talking, silent, one_stray_byte };

PortInfo adapter(const QString& name, const QString& serial)
{
    return {name, "USB Serial Port", "USB VID:PID=0403:6015 SER=" + serial + " LOCATION=/dev/" + name};
}

// A device that is no meter: a board that answers every line with a line of its own, or one
// that sends a single stray byte once, as a meter may when it is switched on.
class ForeignPort final : public SerialPort {
public:
    ForeignPort(Device device, int& writes) : device_(device), writes_(writes) {}

    void write_all(ByteView) override
    {
        if (device_ == Device::talking || writes_ == 0) {
            const Bytes answer
                = device_ == Device::talking ? Bytes{'T', '=', '2', '1', '.', '5', '\r', '\n'} : Bytes{0};
            pending_.insert(pending_.end(), answer.begin(), answer.end());
        }
        ++writes_;
    }
    Bytes read(std::size_t count) override { return take(count); }
    Bytes read_continued(std::size_t count) override { return take(count); }
    void discard_input() override { pending_.clear(); }
    Bytes take_input() override { return take(pending_.size()); }
    void discard_output() override {}
    void close() override {}

private:
    Bytes take(std::size_t count)
    {
        const auto end = pending_.begin() + static_cast<std::ptrdiff_t>(std::min(count, pending_.size()));
        Bytes taken(pending_.begin(), end);
        pending_.erase(pending_.begin(), end);
        return taken;
    }

    Device device_;
    int& writes_;
    Bytes pending_;
};

// The bench: the emulated meter and silent lines as EmulatedPorts has them, other devices beside
// them, and how often each port was opened.
class Bench final : public SerialPorts {
public:
    explicit Bench(EmulatedPorts& emulated) : emulated_(emulated) {}

    // The ports of `devices`, named ttyUSB0, ttyUSB1, ... in their order; the meter's serial
    // number is its own wherever it sits.
    void plug_in(const std::vector<Device>& devices)
    {
        foreign_.clear();
        std::vector<PortInfo> lines;
        QString meter_port;
        for (std::size_t k = 0; k < devices.size(); ++k) {
            const QString name = QStringLiteral("ttyUSB%1").arg(k);
            const PortInfo port = adapter(name, devices[k] == Device::meter ? "METER" : "OTHER" + QString::number(k));
            if (devices[k] == Device::meter)
                meter_port = name;
            if (devices[k] == Device::meter || devices[k] == Device::silent)
                lines.push_back(port);
            else
                foreign_[name] = {port, devices[k]};
        }
        emulated_.set_ports(lines, meter_port);
    }
    // Ports named as given: a replug that renames them.
    void set(const std::vector<PortInfo>& lines, const QString& meter_port)
    {
        foreign_.clear();
        emulated_.set_ports(lines, meter_port);
    }
    void unplug(const QString& name) { foreign_.erase(name); }

    std::vector<PortInfo> list() override
    {
        std::vector<PortInfo> ports = emulated_.list();
        for (const auto& [name, foreign] : foreign_)
            ports.push_back(foreign.port);
        return ports;
    }
    std::unique_ptr<SerialPort> open(const QString& name) override
    {
        ++opens[name.toStdString()];
        const auto foreign = foreign_.find(name);
        if (foreign == foreign_.end())
            return emulated_.open(name);
        return std::make_unique<ForeignPort>(foreign->second.device, writes[name.toStdString()]);
    }

    std::map<std::string, int> opens;
    std::map<std::string, int> writes;

private:
    struct Foreign {
        PortInfo port;
        Device device;
    };
    EmulatedPorts& emulated_;
    std::map<QString, Foreign> foreign_;
};

struct BenchLink {
    EmulatedLink emulated;
    Bench bench{emulated.ports};

    void start()
    {
        LinkDevices devices = emulated.devices();
        devices.ports = &bench;
        emulated.link.emplace(emulated.state, devices);
    }
    void ticks(int count)
    {
        for (int k = 0; k < count; ++k)
            emulated.tick();
    }
    bool meter_served()
    {
        return emulated.state.connection && !emulated.state.kld540c_mismatch && emulated.state.kld540c_connected
            && emulated.link->port_name() == meter_port();
    }
    QString meter_port()
    {
        for (const PortInfo& port : emulated.ports.list())
            if (port.hardware_id.contains("SER=METER"))
                return port.name;
        return {};
    }
};

std::string described(const std::vector<Device>& devices)
{
    static const char* const names[] = {"meter", "talking", "silent", "one stray byte"};
    std::string text;
    for (const Device device : devices)
        text += std::string(text.empty() ? "" : ", ") + names[static_cast<int>(device)];
    return text;
}

// Six ticks in all: a port opened once was not opened again.
TEST(OtherDevices, TheMeterIsFoundInEveryNameOrderAndTheOthersAreOpenedAtMostOnce)
{
    using enum Device;
    struct Case {
        std::vector<Device> devices;
        // Opens of ttyUSB0, ttyUSB1, ... over the ticks.
        std::vector<int> opens;
        QStringList left_alone;
    };
    const Case cases[] = {
        {{meter, talking}, {1, 0}, {}},
        {{talking, meter}, {1, 1}, {"ttyUSB0"}},
        {{meter, silent}, {1, 0}, {}},
        {{silent, meter}, {1, 1}, {}},
        {{talking, silent, meter}, {1, 1, 1}, {"ttyUSB0"}},
        {{silent, talking, meter}, {1, 1, 1}, {"ttyUSB1"}},
        {{meter, talking, silent}, {1, 0, 0}, {}},
        {{talking, meter, silent}, {1, 1, 0}, {"ttyUSB0"}},
        {{silent, meter, talking}, {1, 1, 0}, {}},
        {{talking, talking, meter}, {1, 1, 1}, {"ttyUSB0", "ttyUSB1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(described(c.devices));
        BenchLink link;
        link.emulated.state.acquire_single_data_points_flag = true;
        link.bench.plug_in(c.devices);
        link.start();
        link.ticks(5);
        EXPECT_TRUE(link.meter_served());
        EXPECT_EQ(link.emulated.notices.boxes(), std::vector<RecordedBox>{});
        EXPECT_EQ(link.emulated.state.other_devices(), c.left_alone);
        for (std::size_t k = 0; k < c.opens.size(); ++k)
            EXPECT_EQ(link.bench.opens["ttyUSB" + std::to_string(k)], c.opens[k]) << "ttyUSB" << k;
    }
}

// Without a meter, a silent line may be the meter switched off: it is watched as before. A device
// that answered one handshake with a stray byte is watched too, not left alone.
TEST(OtherDevices, WithoutAMeterOnlyTheTalkingDeviceIsLeftAlone)
{
    using enum Device;
    struct Case {
        std::vector<Device> devices;
        std::vector<int> opens;
        std::vector<RecordedBox> boxes;
        QStringList left_alone;
        bool connection;
    };
    const Case cases[] = {
        {{talking}, {1}, {}, {"ttyUSB0"}, false},
        {{talking, silent}, {1, 1}, {NOT_COMPATIBLE}, {"ttyUSB0"}, true},
        {{silent, talking}, {2, 1}, {NOT_COMPATIBLE}, {"ttyUSB1"}, true},
        {{one_stray_byte}, {1}, {NOT_COMPATIBLE}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(described(c.devices));
        BenchLink link;
        link.bench.plug_in(c.devices);
        link.start();
        link.ticks(5);
        EXPECT_EQ(link.emulated.state.connection, c.connection);
        EXPECT_EQ(link.emulated.notices.boxes(), c.boxes);
        EXPECT_EQ(link.emulated.state.other_devices(), c.left_alone);
        for (std::size_t k = 0; k < c.opens.size(); ++k)
            EXPECT_EQ(link.bench.opens["ttyUSB" + std::to_string(k)], c.opens[k]) << "ttyUSB" << k;
    }
}

TEST(OtherDevices, ADeviceLeftAloneIsTriedAgainOnceItWasUnpluggedAndPluggedIn)
{
    BenchLink link;
    link.bench.plug_in({Device::talking});
    link.start();
    link.ticks(2);
    ASSERT_EQ(link.bench.opens["ttyUSB0"], 1);

    link.bench.unplug("ttyUSB0");
    link.ticks(1);
    EXPECT_EQ(link.emulated.state.other_devices(), QStringList{});
    link.bench.plug_in({Device::talking});
    link.ticks(3);
    EXPECT_EQ(link.bench.opens["ttyUSB0"], 2);
    EXPECT_EQ(link.emulated.state.other_devices(), QStringList{"ttyUSB0"});
}

// Unplugged and plugged in again between two scans, the meter comes back on another port: the
// link goes to it first by its serial number, and the silent line that sorts before it is left
// as it was.
TEST(OtherDevices, AMeterRenamedByAReplugIsFoundByItsSerialNumberFirst)
{
    BenchLink link;
    link.bench.plug_in({Device::silent, Device::meter});
    link.start();
    link.ticks(1);
    ASSERT_TRUE(link.meter_served());
    ASSERT_EQ(link.bench.opens["ttyUSB0"], 1);

    link.bench.set({adapter("ttyUSB0", "OTHER0"), adapter("ttyUSB2", "METER")}, "ttyUSB2");
    link.ticks(3);
    EXPECT_TRUE(link.meter_served());
    EXPECT_EQ(link.emulated.link->port_name(), "ttyUSB2");
    EXPECT_EQ(link.bench.opens["ttyUSB0"], 1);
    EXPECT_EQ(link.emulated.notices.boxes(), std::vector<RecordedBox>{});
}

}
