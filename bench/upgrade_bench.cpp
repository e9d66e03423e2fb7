// A whole firmware upgrade over a pseudo-terminal with the real serial code, the emulated meter
// paced at 9600 baud and acknowledging at once; then the same upgrade in virtual time. Compares
// the measured time with what the line itself needs, and shows where each exchange's time goes on
// the host's and on the meter's side. `upgrade_bench 8192` is a shorter run with a smaller image;
// --processors-may-sleep times with the processors let sleep between wake-ups.

#include "testbed/emulated_link.h"
#include "testbed/firmware_image.h"
#include "testbed/manual_ticks.h"
#include "testbed/recording_notices.h"
#include "upgrade/firmware_upgrade.h"
#include "emulator/emulated_port.h"
#include "emulator/meter_emulator.h"
#include "emulator/pty_meter.h"
#include "link/qt_serial_port.h"
#include "link/trace.h"
#include "link/uploadData.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;
using TimePoint = SteadyClock::time_point;

constexpr std::size_t FULL_IMAGE_SIZE = 107464;
constexpr std::size_t IMAGE_UNIT = 4;
constexpr const char* IMAGE_NAME = "KLD540C_3.16.bin";
// The waits of the sequence: 2 s and 1 s around the command into the bootloader, 2 s after the
// command out of it.
constexpr double SEQUENCE_PAUSES = 5.0;
// A gap between exchanges this long is one of those waits.
constexpr double SEQUENCE_PAUSE_LEAST = 0.5;

double wire_seconds(std::size_t bytes)
{
    constexpr double BITS_PER_BYTE = 10, BAUD = 9600;
    return static_cast<double>(bytes) * BITS_PER_BYTE / BAUD;
}

double seconds(SteadyClock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// What the host did in one exchange: a request written, then its reply read.
struct HostExchange {
    // The line cleared before the request (the exchange's start), else the write's start.
    TimePoint start;
    TimePoint write_start;
    TimePoint write_end;
    std::optional<TimePoint> read_start;
    TimePoint read_end;
    std::size_t written = 0;
    std::size_t read = 0;
};

// Records what the host writes and reads and when, to know what the line had to carry and where
// the time of each exchange went.
class TimingPort final : public SerialPort {
public:
    TimingPort(std::unique_ptr<SerialPort> port, std::vector<HostExchange>& exchanges)
        : port_(std::move(port))
        , exchanges_(exchanges)
    {
    }
    void write_all(ByteView bytes) override
    {
        const TimePoint start = SteadyClock::now();
        port_->write_all(bytes);
        HostExchange exchange;
        exchange.start = cleared_ ? *cleared_ : start;
        exchange.write_start = start;
        exchange.write_end = exchange.read_end = SteadyClock::now();
        exchange.written = bytes.size();
        exchanges_.push_back(exchange);
        cleared_.reset();
    }
    Bytes read(std::size_t count) override
    {
        return timed([&] { return port_->read(count); });
    }
    Bytes read_continued(std::size_t count) override
    {
        return timed([&] { return port_->read_continued(count); });
    }
    void discard_input() override { port_->discard_input(); }
    Bytes take_input() override
    {
        if (!cleared_)
            cleared_ = SteadyClock::now();
        return timed([&] { return port_->take_input(); });
    }
    void discard_output() override { port_->discard_output(); }
    void close() override { port_->close(); }
    void move_to_thread(QThread* thread) override { port_->move_to_thread(thread); }

private:
    template <typename Read>
    Bytes timed(Read read)
    {
        const TimePoint start = SteadyClock::now();
        Bytes bytes = read();
        if (!exchanges_.empty() && !cleared_) {
            HostExchange& exchange = exchanges_.back();
            if (!exchange.read_start)
                exchange.read_start = start;
            exchange.read_end = SteadyClock::now();
            exchange.read += bytes.size();
        }
        return bytes;
    }

    std::unique_ptr<SerialPort> port_;
    std::vector<HostExchange>& exchanges_;
    std::optional<TimePoint> cleared_;
};

class TimingPorts final : public SerialPorts {
public:
    explicit TimingPorts(SerialPorts& ports) : ports_(ports) {}
    std::vector<PortInfo> list() override { return ports_.list(); }
    std::unique_ptr<SerialPort> open(const QString& name) override
    {
        return std::make_unique<TimingPort>(ports_.open(name), exchanges);
    }
    std::vector<HostExchange> exchanges;

private:
    SerialPorts& ports_;
};

// Replies the meter sent, from its serving thread.
class MeterReplies {
public:
    void add(const PtyReplyTimes& reply)
    {
        std::lock_guard lock(mutex_);
        replies_.push_back(reply);
    }
    std::vector<PtyReplyTimes> taken()
    {
        std::lock_guard lock(mutex_);
        return std::move(replies_);
    }

private:
    std::mutex mutex_;
    std::vector<PtyReplyTimes> replies_;
};

// One exchange's time cut at the moments both sides saw, in the order they follow each other;
// the parts add up to the time from one exchange's start to the next one's. A part that crosses
// from one side to the other can come out below zero when the side that acts second reads the
// clock first: a real-time meter reads the request before the host's write call has returned.
struct ExchangeParts {
    double host_clearing = 0;  // start → write: taking what waits in the line
    double host_write = 0;     // the write call
    double to_meter = 0;       // write returned → the meter read the request
    double line = 0;           // the request's and the reply's time on a 9600-baud line
    double meter_late = 0;     // the reply's last byte due → written
    double to_host = 0;        // the last byte written → the host's read returned
    double host_between = 0;   // read returned → the next exchange's start
    double host_waiting = 0;   // the host's read call → the last byte written (overlaps the above)

    void add(const ExchangeParts& other)
    {
        host_clearing += other.host_clearing;
        host_write += other.host_write;
        to_meter += other.to_meter;
        line += other.line;
        meter_late += other.meter_late;
        to_host += other.to_host;
        host_between += other.host_between;
        host_waiting += other.host_waiting;
    }
};

// Pairs each host exchange with the meter's reply to it, in time order.
void print_exchange_parts(const std::vector<HostExchange>& host, const std::vector<PtyReplyTimes>& meter)
{
    ExchangeParts total;
    std::size_t paired = 0;
    double pauses = 0;
    std::vector<double> beyond, late;
    std::size_t next_reply = 0;
    for (std::size_t i = 0; i + 1 < host.size(); ++i) {
        const HostExchange& exchange = host[i];
        while (next_reply < meter.size() && meter[next_reply].request_read < exchange.write_start)
            ++next_reply;
        if (next_reply == meter.size())
            break;
        const PtyReplyTimes& reply = meter[next_reply];
        if (reply.request_read >= host[i + 1].start || !exchange.read_start || exchange.read != reply.reply_bytes)
            continue;
        ++next_reply;
        // The sequence's own pauses follow some exchanges; they are no part of an exchange.
        const double gap = seconds(host[i + 1].start - exchange.read_end);
        if (gap >= SEQUENCE_PAUSE_LEAST) {
            pauses += gap;
            continue;
        }
        ++paired;
        beyond.push_back(seconds(host[i + 1].start - exchange.start) - seconds(reply.reply_due - reply.request_read));
        late.push_back(seconds(reply.reply_sent - reply.reply_due));
        total.add({seconds(exchange.write_start - exchange.start), seconds(exchange.write_end - exchange.write_start),
            seconds(reply.request_read - exchange.write_end), seconds(reply.reply_due - reply.request_read),
            seconds(reply.reply_sent - reply.reply_due), seconds(exchange.read_end - reply.reply_sent), gap,
            seconds(reply.reply_sent - *exchange.read_start)});
    }
    if (paired == 0) {
        std::printf("no exchange of the host was paired with a reply of the meter\n");
        return;
    }
    const auto ms = [&](double sum) { return 1000.0 * sum / static_cast<double>(paired); };
    const double beyond_line = total.host_clearing + total.host_write + total.to_meter + total.meter_late
        + total.to_host + total.host_between;
    std::printf("per exchange, mean of %zu answered exchanges (%.1f s of the sequence's pauses left out), in ms:\n",
        paired, pauses);
    std::printf("  host:  clearing the line %.3f, write %.3f, waiting for the reply %.3f, reading after its last "
                "byte %.3f, between exchanges %.3f\n",
        ms(total.host_clearing), ms(total.host_write), ms(total.host_waiting), ms(total.to_host),
        ms(total.host_between));
    std::printf("  meter: receiving the request %.3f, line time of request and reply %.3f, reply's last byte "
                "late %.3f\n",
        ms(total.to_meter), ms(total.line), ms(total.meter_late));
    std::printf("  beyond the line: %.3f ms per exchange, %.3f s in all\n", ms(beyond_line), beyond_line);
    std::sort(beyond.begin(), beyond.end());
    std::sort(late.begin(), late.end());
    const auto at = [](const std::vector<double>& sorted, double fraction) {
        return 1000.0 * sorted[static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1))];
    };
    std::printf(
        "  beyond the line per exchange: median %.3f ms, 90%% %.3f, 99%% %.3f, most %.3f; last byte late: median "
        "%.3f, 90%% %.3f, 99%% %.3f, most %.3f\n",
        at(beyond, 0.5), at(beyond, 0.9), at(beyond, 0.99), at(beyond, 1), at(late, 0.5), at(late, 0.9), at(late, 0.99),
        at(late, 1));
}

std::string box_texts(const RecordingNotices& notices)
{
    std::string texts;
    for (const RecordedBox& box : notices.boxes())
        texts += "\n  " + box.title + ": " + box.text;
    return texts;
}

void paced_upgrade(const QString& firmware_folder, std::size_t image_size, int awake_threads)
{
    SystemClock clock;
    MeterEmulator meter(MeterModel::kld_540c, [&] { return clock.local_now(); });
    MeterReplies replies;
    PtyMeter pty(meter, {.paced = true, .on_reply = [&](const PtyReplyTimes& reply) { replies.add(reply); }});
    QtSerialPorts system_ports({pty.port_info()});
    TimingPorts ports(system_ports);
    RecordingNotices notices;
    ManualTicks ticks(clock);
    LinkState state;
    LinkDevices devices(&ports, &clock, &notices, &ticks);
    devices.firmware_folder = firmware_folder;
    devices.firmware_upgrade = run_firmware_upgrade;
    Connect link(state, devices);
    if (!state.connection) {
        std::printf("paced upgrade: the link did not connect to the emulated meter%s\n", box_texts(notices).c_str());
        return;
    }
    ports.exchanges.clear();
    replies.taken();

    state.request_firmware_update_flag = true;
    const auto start = SteadyClock::now();
    link.monitor_link();
    link.wait_for_upgrade_worker();
    const double measured = seconds(SteadyClock::now() - start);

    std::size_t written = 0, read = 0;
    for (const HostExchange& exchange : ports.exchanges) {
        written += exchange.written;
        read += exchange.read;
    }
    const double wire = wire_seconds(written + read);
    std::printf("upgrade of a %zu-byte image at 9600 baud: progress %d, %zu bytes written, %zu read, %.3f s measured, "
                "%.3f s wire + %.1f s pauses, ratio %.4f (target <= 1.005 on a quiet machine, <= 1.01 beside a "
                "build)%s\n",
        image_size, state.firmware_update_progress.load(), written, read, measured, wire, SEQUENCE_PAUSES,
        measured / (wire + SEQUENCE_PAUSES), box_texts(notices).c_str());
    if (awake_threads > 0)
        std::printf("  the processors were kept awake by %d idle-priority threads\n", awake_threads);
    else
        std::printf("  the processors were let sleep: wake-ups include the machine's own from idle\n");
    print_exchange_parts(ports.exchanges, replies.taken());
}

void virtual_time_upgrade(const QString& firmware_folder)
{
    EmulatedLink emulated;
    LinkDevices devices = emulated.devices();
    devices.firmware_folder = firmware_folder;
    Connect& link = emulated.link.emplace(emulated.state, devices);
    emulated.state.request_firmware_update_flag = true;
    const auto start = SteadyClock::now();
    emulated.tick();
    link.wait_for_upgrade_worker();
    const double measured = seconds(SteadyClock::now() - start);
    std::printf("the same upgrade in virtual time: progress %d, %.3f s real time (target well under 1 s)%s\n",
        emulated.state.firmware_update_progress.load(), measured, box_texts(emulated.notices).c_str());
}

struct Arguments {
    std::size_t image_size = FULL_IMAGE_SIZE;
    bool processors_may_sleep = false;
};

// What the command line asks for, or nothing after saying why it cannot be used.
std::optional<Arguments> parse_arguments(const QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Times a whole firmware upgrade at 9600 baud over a pseudo-terminal against what the line needs.");
    parser.addHelpOption();
    parser.addPositionalArgument("image-bytes",
        QStringLiteral("The made-up image's size, a multiple of %1, for a shorter run (default %2, the full run).")
            .arg(IMAGE_UNIT)
            .arg(FULL_IMAGE_SIZE),
        "[image-bytes]");
    const QCommandLineOption sleep_option("processors-may-sleep",
        "Do not keep the processors awake: every wake-up then includes the machine's own wake-up from idle.");
    parser.addOption(sleep_option);
    parser.process(app);
    Arguments arguments;
    arguments.processors_may_sleep = parser.isSet(sleep_option);
    const QStringList sizes = parser.positionalArguments();
    if (sizes.size() > 1) {
        std::fprintf(stderr, "Give one image size at most.\n%s", qPrintable(parser.helpText()));
        return std::nullopt;
    }
    if (!sizes.isEmpty()) {
        bool number = false;
        const qulonglong size = sizes.front().toULongLong(&number);
        if (!number || size == 0 || size % IMAGE_UNIT != 0) {
            std::fprintf(stderr, "The image size %s is not a positive multiple of %zu bytes.\n%s",
                qPrintable(sizes.front()), IMAGE_UNIT, qPrintable(parser.helpText()));
            return std::nullopt;
        }
        arguments.image_size = static_cast<std::size_t>(size);
    }
    return arguments;
}

// Keeps every processor busy while the upgrade is timed, with threads that run only when nothing
// else wants a processor (SCHED_IDLE): the link, the meter and a build beside them lose nothing to
// them. A virtual machine's idle processor can take milliseconds to wake for a thread, several
// times in each exchange; that is the machine's time, not the link's.
class AwakeProcessors {
public:
    AwakeProcessors()
    {
        const unsigned count = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < count; ++i)
            threads_.emplace_back([this] {
                const sched_param none{.sched_priority = 0};
                const bool idle_only = pthread_setschedparam(pthread_self(), SCHED_IDLE, &none) == 0;
                running_ += idle_only ? 1 : 0;
                ++settled_;
                // A thread that would compete with the link keeps nothing busy.
                while (idle_only && !stop_.load(std::memory_order_relaxed)) {}
            });
        while (settled_ < count)
            std::this_thread::yield();
    }
    ~AwakeProcessors()
    {
        stop_ = true;
        for (std::thread& thread : threads_)
            thread.join();
    }
    AwakeProcessors(const AwakeProcessors&) = delete;
    AwakeProcessors& operator=(const AwakeProcessors&) = delete;

    // How many threads have started to keep a processor busy.
    int running() const { return running_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> running_{0};
    std::atomic<unsigned> settled_{0};
    std::vector<std::thread> threads_;
};

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto arguments = parse_arguments(app);
    if (!arguments)
        return 2;
    set_trace_sink([](std::string_view) {});
    QTemporaryDir firmware;
    write_image_file(firmware.filePath(IMAGE_NAME), made_up_image(arguments->image_size));
    virtual_time_upgrade(firmware.path());
    std::optional<AwakeProcessors> awake;
    if (!arguments->processors_may_sleep)
        awake.emplace();
    paced_upgrade(firmware.path(), arguments->image_size, awake ? awake->running() : 0);
    return 0;
}
