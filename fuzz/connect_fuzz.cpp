// The whole link through a serial line the fuzz input plays: the connection attempt with its
// handshake and model request, then ticks that serve bulk downloads, streaming steps, clock reads,
// clock sets and firmware upgrades as the input raises their flags, while any port operation may
// fail. Between ticks the window's side is played: what the link published is checked and taken.
// An upgrade's worker is waited for before the next tick, so the line is never read by two
// threads at once and every run of an input is the same.

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzzed_port.h"
#include "testbed/firmware_image.h"
#include "testbed/manual_ticks.h"
#include "testbed/recording_notices.h"
#include "upgrade/firmware_upgrade.h"
#include "upgrade/upgrade_steps.h"
#include "emulator/virtual_clock.h"
#include "link/data_point.h"
#include "link/frames.h"
#include "link/trace.h"
#include "link/uploadData.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

constexpr int MAX_TICKS = 8;
// Small made-up images for both models, so an upgrade gets as far as the input lets it.
constexpr std::size_t IMAGE_SIZE = 100;

QTemporaryDir& firmware_folder()
{
    static QTemporaryDir folder;
    return folder;
}

// Request flags as the window raises them, one bit each.
enum RequestBit : std::uint8_t {
    STREAMING = 1 << 0,
    BULK = 1 << 1,
    CLOCK_SET = 1 << 2,
    CLOCK_READ = 1 << 3,
    FIRMWARE_UPGRADE = 1 << 4,
    EXIT = 1 << 5,
};

void raise_requests(LinkState& state, std::uint8_t bits)
{
    state.acquire_single_data_points_flag = (bits & STREAMING) != 0;
    state.acquire_bulk_data_flag = state.acquire_bulk_data_flag || (bits & BULK) != 0;
    state.request_clock_reset_flag = state.request_clock_reset_flag || (bits & CLOCK_SET) != 0;
    state.request_clock_read_flag = state.request_clock_read_flag || (bits & CLOCK_READ) != 0;
    state.request_firmware_update_flag = state.request_firmware_update_flag || (bits & FIRMWARE_UPGRADE) != 0;
    state.exit = state.exit || (bits & EXIT) != 0;
}

bool same(const Measurement& a, const Measurement& b)
{
    return a.date_time == b.date_time && a.resistance == b.resistance && a.period == b.period
        && a.voltage_code == b.voltage_code;
}

// A published measurement must be a good record that came off the line, byte for byte.
bool came_off_the_line(const Measurement& published, ByteView delivered)
{
    for (std::size_t start = 0; start + SIZE_OF_DATA_POINT <= delivered.size(); ++start) {
        const DecodedRecord decoded = decode_record(delivered.subspan(start, SIZE_OF_DATA_POINT));
        if (decoded.fault == RecordFault::none && same(decoded.measurement, published))
            return true;
    }
    return false;
}

// What the window's intake would take after a tick, with the link's promises checked.
void take_results(LinkState& state, const FuzzedLine& line)
{
    const int count = state.num_records;
    REQUIRE(count >= 0 && static_cast<std::size_t>(count) <= MAX_BATCH);
    if (state.data_available_flag) {
        const std::vector<Measurement> batch = state.take_batch();
        REQUIRE(!batch.empty() && !state.data_available_flag);
        for (const Measurement& m : batch) {
            REQUIRE(m.date_time.is_valid() && m.voltage_code < voltages.size());
            REQUIRE(came_off_the_line(m, line.delivered()));
        }
    }
    state.no_good_records_flag = false;
    if (state.clock_read.exchange(false) || state.clock_reset.exchange(false)) {
        const std::optional<DateTime> time = state.returned_time();
        REQUIRE(!time || time->is_valid());
    }
    const int progress = state.firmware_update_progress;
    REQUIRE(progress >= upgrade_step::NOT_STARTED && progress <= upgrade_step::COMPLETED);
    // An upgrade either completed or said why it stopped.
    REQUIRE(progress != upgrade_step::COMPLETED || !state.firmware_update_stopped);
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Trace lines are still formatted, only not printed, unless TESMAR_FUZZ_TRACE is set to see
    // what the link made of one input.
    if (!std::getenv("TESMAR_FUZZ_TRACE"))
        set_trace_sink([](std::string_view) {});
    for (const char* name : {"KLD540C_3.16.bin", "KLD563C_1.2.14.bin"})
        write_image_file(firmware_folder().filePath(name), made_up_image(IMAGE_SIZE));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    LinkState state;
    VirtualClock clock;
    FuzzedLine line(input, clock);
    FuzzedPorts ports(line);
    RecordingNotices notices;
    ManualTicks ticks(clock);

    const int tick_count = input.ConsumeIntegralInRange(0, MAX_TICKS);
    raise_requests(state, input.ConsumeIntegral<std::uint8_t>());
    std::optional<Connect> link;
    LinkDevices devices(&ports, &clock, &notices, &ticks);
    devices.firmware_folder = firmware_folder().path();
    devices.firmware_upgrade = run_firmware_upgrade;
    link.emplace(state, devices);
    take_results(state, line);
    for (int tick = 0; tick < tick_count && ticks.armed(); ++tick) {
        raise_requests(state, input.ConsumeIntegral<std::uint8_t>());
        ticks.run_next();
        link->wait_for_upgrade_worker();
        take_results(state, line);
    }
    link.reset();
    return 0;
}
