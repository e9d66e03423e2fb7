// The link as the program runs it: the first tick on the main thread, later ticks on the tick
// thread, the real serial port handed between them, the meter on a pseudo-terminal.

#include "testbed/firmware_image.h"
#include "testbed/recording_notices.h"
#include "upgrade/firmware_upgrade.h"
#include "emulator/meter_emulator.h"
#include "emulator/pty_meter.h"
#include "emulator/sample_measurements.h"
#include "link/link_clock.h"
#include "link/qt_serial_port.h"
#include "link/thread_tick_scheduler.h"
#include "link/trace.h"
#include "link/uploadData.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Waits for a link-state condition the tick thread brings about; false after `limit`.
bool wait_for(const std::function<bool()>& condition, std::chrono::seconds limit)
{
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

struct ThreadedLink : testing::Test {
    SystemClock clock;
    MeterEmulator meter{MeterModel::kld_540c, [this] { return clock.local_now(); }};
    std::unique_ptr<PtyMeter> pty;
    std::unique_ptr<QtSerialPorts> ports;
    RecordingNotices notices;
    std::unique_ptr<ThreadTickScheduler> ticks;
    QTemporaryDir firmware;
    LinkState state;
    std::unique_ptr<Connect> link;

    void SetUp() override
    {
        set_trace_sink([](std::string_view) {});
        meter.add_measurements(insulation_test_measurements(30, QDateTime(QDate(2024, 3, 1), QTime(9, 0))));
        pty = std::make_unique<PtyMeter>(meter, PtyMeterOptions{.measurement_interval = 1500ms});
        ports = std::make_unique<QtSerialPorts>(std::vector<PortInfo>{pty->port_info()});
        ticks = std::make_unique<ThreadTickScheduler>();
        LinkDevices devices(ports.get(), &clock, &notices, ticks.get());
        devices.firmware_folder = firmware.path();
        devices.firmware_upgrade = run_firmware_upgrade;
        link = std::make_unique<Connect>(state, devices);
    }

    void TearDown() override
    {
        state.exit = true;
        ticks.reset();  // waits for the exit tick, or for a tick still running
        link.reset();
        set_trace_sink({});
    }
};

TEST_F(ThreadedLink, ConnectsOnTheMainThreadThenServesRequestsOnTheTickThread)
{
    ASSERT_TRUE(state.connection);
    ASSERT_TRUE(state.kld540c_connected);

    state.acquire_bulk_data_flag = true;
    ASSERT_TRUE(wait_for([this] { return state.data_available_flag.load(); }, 15s));
    EXPECT_EQ(state.take_batch().size(), 30u);

    state.request_clock_read_flag = true;
    ASSERT_TRUE(wait_for([this] { return state.clock_read.load(); }, 15s));
    EXPECT_FALSE(state.kld540c_not_responding);
    EXPECT_TRUE(state.returned_time().has_value());

    state.acquire_single_data_points_flag = true;
    ASSERT_TRUE(wait_for([this] { return state.data_available_flag.load(); }, 15s));
    EXPECT_EQ(state.num_records, 1);
    EXPECT_TRUE(notices.boxes().empty());
}

TEST_F(ThreadedLink, AdapterVanishingMidDownloadLeavesTheMonitorRunning)
{
    MeterFaults vanish;
    vanish.vanish_after_bytes = 100;
    meter.set_faults(vanish);
    state.acquire_bulk_data_flag = true;
    ASSERT_TRUE(wait_for([this] { return pty->vanished(); }, 15s));
    ASSERT_TRUE(wait_for([this] { return !state.connection.load(); }, 15s));
    EXPECT_FALSE(state.data_available_flag);
    // Still ticking: a request raised now is picked up once the adapter is back, not lost.
    EXPECT_TRUE(state.acquire_bulk_data_flag);
}

TEST_F(ThreadedLink, AnUpgradeRunsOnItsOwnThreadWhileTheTicksGoOn)
{
    const Bytes image = made_up_image(2048);
    write_image_file(firmware.filePath("KLD540C_3.16.bin"), image);
    state.request_firmware_update_flag = true;
    ASSERT_TRUE(wait_for([this] { return state.firmware_update_progress.load() == 100; }, 60s));

    EXPECT_TRUE(notices.boxes().empty());
    EXPECT_EQ(meter.mode(), MeterMode::application);
    const Bytes received = meter.received_image();
    ASSERT_GE(received.size(), image.size());
    EXPECT_TRUE(Bytes(received.begin(), received.begin() + 2048) == image);
    // The ticks take the port back: the meter, out of its bootloader, answers a download again.
    state.acquire_bulk_data_flag = true;
    ASSERT_TRUE(wait_for([this] { return state.data_available_flag.load(); }, 15s));
    EXPECT_EQ(state.num_records, 30);
}

}
