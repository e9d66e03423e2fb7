#include "testbed/emulated_link.h"
#include "emulator/sample_measurements.h"
#include "link/frames.h"
#include "link/trace.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

const RecordedBox NOT_RESPONDING{BoxKind::information, "Error", "KLD-540C is not responding"};
const RecordedBox NOT_COMPATIBLE{BoxKind::warning, "Warning", "This device is not compatible with Tesmar Connect 2.0"};
const RecordedBox UPGRADE_ONLY{BoxKind::warning, "Tesmar Connect 2.0",
    "Tesmar Connect can be used to perform firmware upgrades for this product.\n"
    "Full connectivity features are available for the KLD-540C."};

enum class Flag { raised, lowered, unchanged };

bool after(Flag flag, bool before) { return flag == Flag::unchanged ? before : flag == Flag::raised; }

TEST(ConnectionAttempt, HandshakeOutcomes)
{
    struct Case {
        const char* what;
        MeterModel model;
        const MeterFaults& faults;
        std::vector<RecordedBox> boxes;
        bool connection;
        bool mismatch;
        Flag connected;
        bool not_responding;
        const char* model_text;
    };
    const MeterFaults none;
    MeterFaults bad_checksum;
    bad_checksum.handshake_bad_checksum = true;
    MeterFaults other_id;
    other_id.handshake_id = 0x33;
    MeterFaults silent;
    silent.silent = true;
    const Case cases[] = {
        {"KLD-540C", MeterModel::kld_540c, none, {}, true, false, Flag::raised, false, "KLD-540C"},
        {"ID 21, bad checksum", MeterModel::kld_540c, bad_checksum, {NOT_RESPONDING}, false, true, Flag::unchanged,
            true, ""},
        {"KLD-563C", MeterModel::kld_563c, none, {UPGRADE_ONLY}, true, false, Flag::lowered, false, "KLD-563C"},
        {"ID 37, bad checksum", MeterModel::kld_563c, bad_checksum, {NOT_RESPONDING}, false, true, Flag::unchanged,
            true, ""},
        {"another device", MeterModel::kld_540c, other_id, {NOT_COMPATIBLE}, true, false, Flag::unchanged, false,
            "KLD-540C"},
        {"silence", MeterModel::kld_540c, silent, {NOT_COMPATIBLE}, true, false, Flag::unchanged, false, ""},
    };
    for (const Case& c : cases) {
        for (const bool connected_before : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (connected_before ? ", KLD-540C seen before" : ""));
            EmulatedLink emulated(c.model);
            emulated.meter.set_faults(c.faults);
            emulated.state.kld540c_connected = connected_before;
            emulated.start();
            EXPECT_EQ(emulated.notices.boxes(), c.boxes);
            EXPECT_EQ(emulated.state.connection.load(), c.connection);
            EXPECT_EQ(emulated.state.kld540c_mismatch.load(), c.mismatch);
            EXPECT_EQ(emulated.state.kld540c_connected.load(), after(c.connected, connected_before));
            EXPECT_EQ(emulated.state.kld540c_not_responding.load(), c.not_responding);
            EXPECT_EQ(emulated.state.model().toStdString(), c.model_text);
            EXPECT_TRUE(emulated.ticks.armed());
        }
    }
}

TEST(ConnectionAttempt, BadKld540cReplyEndsWithoutTheSecondHandshake)
{
    EmulatedLink emulated;
    MeterFaults faults;
    faults.handshake_bad_checksum = true;
    emulated.meter.set_faults(faults);
    emulated.start();
    EXPECT_EQ(emulated.ports.writes(), std::vector<Bytes>{request_ack_msg});
}

TEST(ConnectionAttempt, SilentMeterCostsThreeReadTimeouts)
{
    EmulatedLink emulated;
    MeterFaults silent;
    silent.silent = true;
    emulated.meter.set_faults(silent);
    emulated.start();
    EXPECT_EQ(emulated.clock.elapsed(), 9s);  // the first tick runs at once
    EXPECT_EQ(emulated.ports.writes(), (std::vector<Bytes>{request_ack_msg, request_ack_563c_msg, request_info_msg}));
    // Connected all the same, so no further attempt while the adapter stays listed.
    emulated.ports.clear_written();
    emulated.tick();
    EXPECT_TRUE(emulated.ports.writes().empty());
}

TEST(Monitor, NoAdapterOnlyLowersConnection)
{
    EmulatedLink emulated;
    emulated.ports.unplug();
    emulated.start();
    emulated.state.acquire_bulk_data_flag = true;
    for (int i = 0; i < 3; ++i)
        emulated.tick();
    EXPECT_FALSE(emulated.state.connection);
    EXPECT_TRUE(emulated.state.kld540c_mismatch);
    EXPECT_TRUE(emulated.state.acquire_bulk_data_flag);
    EXPECT_TRUE(emulated.ports.writes().empty());
    EXPECT_TRUE(emulated.ticks.armed());
}

TEST(Monitor, ServesRequestsInFixedOrderFromTheTickAfterConnecting)
{
    EmulatedLink emulated;
    emulated.ports.unplug();
    emulated.start();
    emulated.state.acquire_single_data_points_flag = true;
    emulated.state.acquire_bulk_data_flag = true;
    emulated.state.request_clock_read_flag = true;
    emulated.state.request_clock_reset_flag = true;
    emulated.state.request_firmware_update_flag = true;

    emulated.ports.plug();
    emulated.tick();  // connects, serves nothing
    EXPECT_TRUE(emulated.state.connection);
    EXPECT_EQ(emulated.ports.writes(), (std::vector<Bytes>{request_ack_msg, request_info_msg}));

    emulated.ports.clear_written();
    emulated.tick();
    // The upgrade goes on on its own thread after the tick's requests; its writes follow them.
    emulated.link->wait_for_upgrade_worker();
    const std::vector<Bytes> writes = emulated.ports.writes();
    ASSERT_GE(writes.size(), 4u);
    EXPECT_EQ(writes[0], request_single_pt_data);
    EXPECT_EQ(writes[1], request_bulk_data);
    EXPECT_EQ(writes[2][frame_offset::ID], CLOCK_ID);
    EXPECT_EQ(writes[3], request_clock_data);
    EXPECT_FALSE(emulated.state.acquire_bulk_data_flag);
    EXPECT_FALSE(emulated.state.request_clock_reset_flag);
    EXPECT_FALSE(emulated.state.request_clock_read_flag);
    EXPECT_FALSE(emulated.state.request_firmware_update_flag);
    EXPECT_TRUE(emulated.state.acquire_single_data_points_flag);
}

TEST(Monitor, UnplugAndReplug)
{
    EmulatedLink emulated;
    emulated.meter.add_measurements(insulation_test_measurements(2, QDateTime(QDate(2024, 3, 1), QTime(9, 0))));
    emulated.start();
    ASSERT_TRUE(emulated.state.connection);

    emulated.ports.unplug();
    emulated.tick();
    EXPECT_FALSE(emulated.state.connection);
    EXPECT_TRUE(emulated.state.kld540c_connected);
    EXPECT_EQ(emulated.state.model(), "KLD-540C");

    emulated.state.acquire_bulk_data_flag = true;
    emulated.ports.clear_written();
    emulated.tick();
    EXPECT_TRUE(emulated.ports.writes().empty());

    emulated.ports.plug();
    emulated.tick();
    EXPECT_TRUE(emulated.state.connection);
    EXPECT_EQ(emulated.ports.writes(), (std::vector<Bytes>{request_ack_msg, request_info_msg}));
    EXPECT_TRUE(emulated.state.acquire_bulk_data_flag);

    emulated.tick();
    EXPECT_FALSE(emulated.state.acquire_bulk_data_flag);
    EXPECT_TRUE(emulated.state.data_available_flag);
}

TEST(Monitor, AdapterVanishingMidServiceKeepsTheMonitorTicking)
{
    EmulatedLink emulated;
    emulated.meter.add_measurements(insulation_test_measurements(20, QDateTime(QDate(2024, 3, 1), QTime(9, 0))));
    emulated.start();
    MeterFaults vanish;
    vanish.vanish_after_bytes = 100;
    emulated.meter.set_faults(vanish);
    emulated.state.acquire_bulk_data_flag = true;

    emulated.tick();
    EXPECT_FALSE(emulated.state.connection);
    EXPECT_FALSE(emulated.state.data_available_flag);
    EXPECT_TRUE(emulated.state.acquire_bulk_data_flag);  // still wanted
    ASSERT_TRUE(emulated.ticks.armed());

    emulated.tick();
    EXPECT_FALSE(emulated.state.connection);
    emulated.ports.plug();
    emulated.tick();  // reconnects
    EXPECT_TRUE(emulated.state.connection);
    emulated.tick();  // serves the waiting download
    EXPECT_TRUE(emulated.state.data_available_flag);
    EXPECT_EQ(emulated.state.num_records, 20);
}

TEST(Monitor, FailedAttemptClosesItsPortSoTheNextCanOpenIt)
{
    EmulatedLink emulated;
    MeterFaults bad_checksum;
    bad_checksum.handshake_bad_checksum = true;
    emulated.meter.set_faults(bad_checksum);
    emulated.start();
    ASSERT_FALSE(emulated.state.connection);

    emulated.meter.set_faults({});
    emulated.notices.clear();
    emulated.tick();
    EXPECT_TRUE(emulated.state.connection);
    EXPECT_TRUE(emulated.state.kld540c_connected);
    EXPECT_TRUE(emulated.notices.boxes().empty());
}

TEST(Monitor, ExitClosesThePortAndStops)
{
    EmulatedLink emulated;
    emulated.start();
    ASSERT_TRUE(emulated.ports.adapter_port_open());
    emulated.state.exit = true;
    emulated.tick();
    EXPECT_FALSE(emulated.ports.adapter_port_open());
    EXPECT_FALSE(emulated.ticks.armed());
}

TEST(Monitor, ExitBeforeAnyPortWasOpened)
{
    EmulatedLink emulated;
    emulated.ports.unplug();
    emulated.state.exit = true;
    emulated.start();
    EXPECT_FALSE(emulated.ticks.armed());
}

TEST(ModelRequest, FieldsOfTwelveBytesAndEmptyOnes)
{
    EmulatedLink emulated;
    emulated.meter.set_identity(MeterMode::application,
        {{'K', 'L', 'D', '-', '5', '4', '0', 'C', '-', 'X', 'Y', 'Z'}, {0, '3', '.', '1', '6'}});
    emulated.start();
    EXPECT_EQ(emulated.state.model(), "KLD-540C-XYZ");
    EXPECT_EQ(emulated.state.identity().version, "");
}

TEST(ModelRequest, InvalidUtf8FailsTheAttemptWithoutABox)
{
    const Bytes cut_off{'K', 'L', 'D', '-', '5', '4', '0', 'C', 0xE2, 0x82};
    const struct {
        const char* what;
        ModelFields fields;
    } cases[] = {
        {"bytes that are never UTF-8 in the model", {{'K', 0xFF, 0xFE}, {'1'}}},
        {"model ending in a cut-off sequence", {cut_off, {'3', '.', '1', '5'}}},
        {"version ending in a cut-off sequence", {{'K', 'L', 'D', '-', '5', '4', '0', 'C'}, cut_off}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EmulatedLink emulated;
        emulated.meter.set_identity(MeterMode::application, c.fields);
        emulated.start();
        EXPECT_FALSE(emulated.state.connection);
        EXPECT_TRUE(emulated.notices.boxes().empty());
        EXPECT_TRUE(emulated.ticks.armed());
    }
}

TEST(ReadUntilSilence, ADeviceThatNeverFallsSilentCannotHoldTheTick)
{
    const struct {
        const char* what;
        std::atomic<bool> LinkState::*request;
        std::chrono::milliseconds interval;
        // A clock reply ends with what follows it, so only a download reads up to its bound.
        bool bounded;
    } cases[] = {
        {"download", &LinkState::acquire_bulk_data_flag, 1s, true},
        {"clock read, many measurements", &LinkState::request_clock_read_flag, 1s, false},
        {"clock read, measurements 2.5 s apart", &LinkState::request_clock_read_flag, 2500ms, false},
        {"clock set", &LinkState::request_clock_reset_flag, 1s, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EmulatedLink emulated;
        emulated.meter.add_measurements(insulation_test_measurements(3, QDateTime(QDate(2024, 3, 1), QTime(9, 0))));
        emulated.ports.set_measurement_interval(c.interval);
        emulated.start();
        emulated.state.acquire_single_data_points_flag = true;
        emulated.tick();  // the meter streams from now on, never three seconds without a byte

        std::vector<std::string> trace;
        set_trace_sink([&](std::string_view line) { trace.emplace_back(line); });
        emulated.state.*c.request = true;
        emulated.tick();
        set_trace_sink({});
        EXPECT_FALSE(emulated.state.*c.request);
        EXPECT_EQ(std::any_of(trace.begin(), trace.end(),
                      [](const std::string& line) { return line.find("discarded") != std::string::npos; }),
            c.bounded);
        EXPECT_TRUE(emulated.notices.boxes().empty());
        EXPECT_FALSE(emulated.state.kld540c_not_responding);

        emulated.state.data_available_flag = false;
        emulated.tick();
        EXPECT_TRUE(emulated.state.data_available_flag) << "streaming goes on";
    }
}

TEST(FramedExchange, ExpectingNothingReadsNothing)
{
    EmulatedLink emulated;
    Connect& link = emulated.start();
    emulated.state.kld540c_mismatch = true;
    const auto before = emulated.clock.elapsed();
    EXPECT_FALSE(link.send_and_receive_message(request_ack_msg, 0, REQ_ACK_ID));
    EXPECT_EQ(emulated.clock.elapsed(), before);
    EXPECT_TRUE(emulated.state.kld540c_mismatch);
}

TEST(FramedExchange, SilentMeterFailsTheStartByteTestAfterThreeSeconds)
{
    EmulatedLink emulated;
    Connect& link = emulated.start();
    MeterFaults silent;
    silent.silent = true;
    emulated.meter.set_faults(silent);
    const auto before = emulated.clock.elapsed();
    EXPECT_FALSE(link.send_and_receive_message(request_info_msg, SIZE_OF_REQ_MODEL_MSG, MODEL_INFO_ID));
    EXPECT_EQ(emulated.clock.elapsed() - before, 3s);
    EXPECT_TRUE(emulated.state.kld540c_mismatch);
}

// What an interrupted upgrade leaves: the tail of the meter's last acknowledgement, still on its way
// when the next program cleared the line, ahead of the handshake's reply.
TEST(Handshake, TheTailOfAnEarlierFrameAheadOfTheReplyIsSkipped)
{
    struct Case {
        const char* name;
        std::size_t tail;
    };
    const Case cases[] = {{"no tail", 0}, {"three bytes", 3}, {"five bytes", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedLink emulated;
        Connect& link = emulated.start();
        MeterFaults tail;
        tail.stray_bytes_before = c.tail;
        emulated.meter.set_faults(tail);
        emulated.notices.clear();

        EXPECT_EQ(link.request_ack(), Outcome::pass);
        EXPECT_TRUE(emulated.state.kld540c_connected);
        EXPECT_FALSE(emulated.state.kld540c_mismatch);
        EXPECT_TRUE(emulated.notices.boxes().empty());
    }
}

TEST(FramedExchange, StrayByteShiftsTheReplyAndLeavesItsLastByteQueued)
{
    EmulatedLink emulated;
    Connect& link = emulated.start();
    MeterFaults stray;
    stray.stray_bytes_before = 1;
    emulated.meter.set_faults(stray);
    EXPECT_FALSE(link.send_and_receive_message(request_info_msg, SIZE_OF_REQ_MODEL_MSG, MODEL_INFO_ID));
    EXPECT_TRUE(emulated.state.kld540c_mismatch);
    emulated.meter.set_faults({});
    const Bytes rest = link.read_until_silence(silence_bound_for(SIZE_OF_REQ_MODEL_MSG));
    ASSERT_EQ(rest.size(), 1u);
}

}

namespace {

// A meter that an unfinished upgrade left in its bootloader can only be upgraded: every other
// request is answered with what to do, once each, and whoever waits for an answer gets one.
TEST(Monitor, AMeterInItsBootloaderIsNamedAndGetsOnlyTheUpgrade)
{
    const RecordedBox IN_BOOTLOADER{BoxKind::information, "Error",
        "The meter is in its bootloader, where a firmware upgrade that did not finish left it. Run Help > Firmware "
        "Upgrade again to finish the upgrade."};
    EmulatedLink emulated;
    emulated.meter.set_mode(MeterMode::bootloader);
    emulated.start();
    EXPECT_TRUE(emulated.state.connection);
    EXPECT_TRUE(emulated.state.meter_in_bootloader);
    EXPECT_EQ(emulated.state.model(), "KLD540CL");

    const struct {
        const char* what;
        std::atomic<bool>& request;
        std::atomic<bool>& answer;
    } cases[] = {
        {"download", emulated.state.acquire_bulk_data_flag, emulated.state.no_good_records_flag},
        {"clock read", emulated.state.request_clock_read_flag, emulated.state.clock_read},
        {"clock set", emulated.state.request_clock_reset_flag, emulated.state.clock_reset},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        emulated.notices.clear();
        emulated.ports.clear_written();
        emulated.state.kld540c_not_responding = false;
        c.request = true;
        emulated.tick();
        EXPECT_FALSE(c.request);
        EXPECT_TRUE(c.answer.exchange(false));
        EXPECT_TRUE(emulated.state.kld540c_not_responding);
        EXPECT_EQ(emulated.notices.boxes(), std::vector<RecordedBox>{IN_BOOTLOADER});
        EXPECT_TRUE(emulated.ports.writes().empty()) << "nothing is asked of the bootloader";
    }

    emulated.notices.clear();
    emulated.state.acquire_single_data_points_flag = true;
    emulated.tick();
    emulated.tick();
    EXPECT_EQ(emulated.notices.boxes(), std::vector<RecordedBox>{IN_BOOTLOADER}) << "streaming says it once";
}

}
