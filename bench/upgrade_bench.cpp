// A whole firmware upgrade of a 107,464-byte image over a pseudo-terminal with the real serial
// code, the emulated meter paced at 9600 baud and acknowledging at once; then the same upgrade
// in virtual time. Compares the measured time with what the line itself needs.

#include "emulator/emulated_port.h"
#include "emulator/meter_emulator.h"
#include "emulator/pty_meter.h"
#include "link/qt_serial_port.h"
#include "link/trace.h"
#include "link/uploadData.h"
#include "testbed/emulated_link.h"
#include "testbed/firmware_image.h"
#include "testbed/manual_ticks.h"
#include "testbed/recording_notices.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t IMAGE_SIZE = 107464;
constexpr const char* IMAGE_NAME = "KLD540C_3.16.bin";
// The waits of the sequence: 2 s and 1 s around the command into the bootloader, 2 s after the
// command out of it.
constexpr double SEQUENCE_PAUSES = 5.0;

// Counts the bytes the host writes and reads, to know what the line had to carry.
class CountingPort final : public SerialPort {
public:
    CountingPort(std::unique_ptr<SerialPort> port, std::size_t& written, std::size_t& read)
        : port_(std::move(port))
        , written_(written)
        , read_(read)
    {
    }
    void write_all(ByteView bytes) override
    {
        port_->write_all(bytes);
        written_ += bytes.size();
    }
    Bytes read(std::size_t count) override { return counted(port_->read(count)); }
    Bytes read_continued(std::size_t count) override { return counted(port_->read_continued(count)); }
    void discard_input() override { port_->discard_input(); }
    Bytes take_input() override { return counted(port_->take_input()); }
    void discard_output() override { port_->discard_output(); }
    void close() override { port_->close(); }
    void move_to_thread(QThread* thread) override { port_->move_to_thread(thread); }

private:
    Bytes counted(Bytes bytes)
    {
        read_ += bytes.size();
        return bytes;
    }
    std::unique_ptr<SerialPort> port_;
    std::size_t& written_;
    std::size_t& read_;
};

class CountingPorts final : public SerialPorts {
public:
    explicit CountingPorts(SerialPorts& ports) : ports_(ports) {}
    std::vector<PortInfo> list() override { return ports_.list(); }
    std::unique_ptr<SerialPort> open(const QString& name) override
    {
        return std::make_unique<CountingPort>(ports_.open(name), written, read);
    }
    std::size_t written = 0;
    std::size_t read = 0;

private:
    SerialPorts& ports_;
};

double wire_seconds(std::size_t bytes)
{
    constexpr double BITS_PER_BYTE = 10, BAUD = 9600;
    return static_cast<double>(bytes) * BITS_PER_BYTE / BAUD;
}

void paced_upgrade(const QString& firmware_folder)
{
    SystemClock clock;
    MeterEmulator meter(MeterModel::kld_540c, [&] { return clock.local_now(); });
    PtyMeter pty(meter, {.paced = true});
    QtSerialPorts system_ports({pty.port_info()});
    CountingPorts ports(system_ports);
    RecordingNotices notices;
    ManualTicks ticks(clock);
    Connect::reset_link_state();
    LinkDevices devices(&ports, &clock, &notices, &ticks);
    devices.firmware_folder = firmware_folder;
    Connect link(devices);
    if (!Connect::connection) {
        std::printf("paced upgrade: the link did not connect to the emulated meter\n");
        return;
    }
    ports.written = ports.read = 0;

    Connect::request_firmware_update_flag = true;
    const auto start = SteadyClock::now();
    link.monitor_link();
    link.wait_for_upgrade_worker();
    const double measured = std::chrono::duration<double>(SteadyClock::now() - start).count();

    const double wire = wire_seconds(ports.written + ports.read);
    std::printf("upgrade of a %zu-byte image at 9600 baud: progress %d, %zu bytes written, %zu read, %.3f s measured, "
                "%.3f s wire + %.1f s pauses, ratio %.4f (target <= 1.005)\n",
        IMAGE_SIZE, Connect::firmware_update_progress.load(), ports.written, ports.read, measured, wire,
        SEQUENCE_PAUSES, measured / (wire + SEQUENCE_PAUSES));
}

void virtual_time_upgrade(const QString& firmware_folder)
{
    EmulatedLink emulated;
    LinkDevices devices = emulated.devices();
    devices.firmware_folder = firmware_folder;
    Connect& link = emulated.link.emplace(devices);
    Connect::request_firmware_update_flag = true;
    const auto start = SteadyClock::now();
    emulated.tick();
    link.wait_for_upgrade_worker();
    const double measured = std::chrono::duration<double>(SteadyClock::now() - start).count();
    std::printf("the same upgrade in virtual time: progress %d, %.3f s real time (target well under 1 s)\n",
        Connect::firmware_update_progress.load(), measured);
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    set_trace_sink([](std::string_view) {});
    QTemporaryDir firmware;
    write_image_file(firmware.filePath(IMAGE_NAME), made_up_image(IMAGE_SIZE));
    virtual_time_upgrade(firmware.path());
    paced_upgrade(firmware.path());
    return 0;
}
