// Link figures: a paced bulk download over a pseudo-terminal with the real serial code, record
// decoding throughput, and the CPU cost of an idle tick with no adapter.

#include "testbed/manual_ticks.h"
#include "testbed/recording_notices.h"
#include "emulator/meter_emulator.h"
#include "emulator/pty_meter.h"
#include "emulator/record_encoding.h"
#include "emulator/sample_measurements.h"
#include "link/data_point.h"
#include "link/frames.h"
#include "link/qt_serial_port.h"
#include "link/trace.h"
#include "link/uploadData.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

double seconds_since(SteadyClock::time_point start)
{
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// CPU time the calling thread has used so far, in seconds. Waiting and the work of other threads
// do not count, and only the difference between two readings means anything.
double thread_cpu_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Sets the measured time of one bulk download against the time its bytes need on the wire. The
// emulated meter answers behind a pseudo-terminal, whose port is handed to the serial code by the
// bench, and it takes its time from the same clock as the link.
void paced_bulk_download()
{
    constexpr std::size_t RECORDS = 999;
    SystemClock clock;
    MeterEmulator meter(MeterModel::kld_540c, [&] { return clock.local_now(); });
    meter.add_measurements(insulation_test_measurements(RECORDS, QDateTime(QDate(2024, 3, 1), QTime(9, 0))));
    PtyMeter pty(meter, {.paced = true});
    QtSerialPorts ports({pty.port_info()});
    RecordingNotices notices;
    ManualTicks ticks(clock);
    LinkState state;
    Connect link(state, {&ports, &clock, &notices, &ticks});
    // The link is up or given up on before the clock starts below, so connecting is no part of the
    // figure.
    if (!state.connection) {
        std::printf("bulk download: the link did not connect to the emulated meter\n");
        return;
    }

    const auto start = SteadyClock::now();
    link.bulk();
    const double measured = seconds_since(start);

    // Ten bits a byte at 9600 baud makes 960 bytes a second. One READ_TIMEOUT is added to the wire
    // time, so a ratio of 1.005 leaves half a percent for everything else.
    const double bits_per_byte = 10, baud = 9600;
    const double wire = (request_bulk_data.size() + RECORDS * SIZE_OF_DATA_POINT) * bits_per_byte / baud;
    const double silence = std::chrono::duration<double>(port_settings::READ_TIMEOUT).count();
    std::printf("bulk download of %zu records at 9600 baud: %d published, %.3f s measured, %.3f s wire + %.1f s "
                "silence, ratio %.4f (target <= 1.005)\n",
        RECORDS, state.num_records.load(), measured, wire, silence, measured / (wire + silence));
}

void decode_throughput()
{
    constexpr std::size_t RECORDS = 1'000'000;
    const auto samples = insulation_test_measurements(1000, QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
    Bytes stream;
    stream.reserve(RECORDS * SIZE_OF_DATA_POINT);
    // The 1,000 samples are used in turn, so record 1,000 encodes sample 0 again. All encoding is
    // finished before any timing begins.
    for (std::size_t k = 0; k < RECORDS; ++k) {
        const Bytes record = encode_record(samples[k % samples.size()]);
        stream.insert(stream.end(), record.begin(), record.end());
    }

    double best = 1e9;
    std::size_t good = 0;
    for (int run = 0; run < 5; ++run) {
        // Cleared for each run, so the count printed is that of the last run and not the sum of
        // five.
        good = 0;
        const double start = thread_cpu_seconds();
        for (std::size_t k = 0; k < RECORDS; ++k)
            good += decode_record(ByteView(stream).subspan(k * SIZE_OF_DATA_POINT, SIZE_OF_DATA_POINT)).fault
                == RecordFault::none;
        best = std::min(best, thread_cpu_seconds() - start);
    }
    std::printf(
        "check and decode of %zu records: %.4f s CPU, best of 5 (target < 0.1 s); %zu good\n", RECORDS, best, good);
}

// Lists the system's real ports, none of which is the meter's adapter here.
void idle_tick_cpu()
{
    constexpr int TICKS = 200;
    SystemClock clock;
    QtSerialPorts ports;
    RecordingNotices notices;
    ManualTicks ticks(clock);
    LinkState state;
    Connect link(state, {&ports, &clock, &notices, &ticks});
    double total = 0, worst = 0;
    // Each tick is called directly and timed on its own, so the worst shows beside the mean. A
    // total of 0.1 s over 200 ticks would print as 0.5 ms.
    for (int k = 0; k < TICKS; ++k) {
        const double start = thread_cpu_seconds();
        link.monitor_link();
        const double spent = thread_cpu_seconds() - start;
        total += spent;
        worst = std::max(worst, spent);
    }
    std::printf("idle tick with no adapter (%zu ports listed): %.3f ms CPU on average, %.3f ms at worst over %d "
                "ticks (target < 1 ms)\n",
        ports.list().size(), total / TICKS * 1e3, worst * 1e3, TICKS);
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Trace text is dropped from before the first figure on, so that writing it out adds nothing
    // to the times.
    set_trace_sink([](std::string_view) {});
    decode_throughput();
    idle_tick_cpu();
    paced_bulk_download();
    return 0;
}
