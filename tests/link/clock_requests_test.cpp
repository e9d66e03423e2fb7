#include "testbed/emulated_link.h"
#include "backup/backup_lines.h"
#include "emulator/sample_measurements.h"
#include "link/clock_messages.h"
#include "link/frames.h"

#include <gtest/gtest.h>

namespace {

const RecordedBox NOT_RESPONDING{BoxKind::information, "Error", "KLD-540C is not responding"};
const RecordedBox CORRUPTED_READ{
    BoxKind::information, "Error", "KLD-540C returned corrupted data.  Try resetting the clock"};
const RecordedBox CORRUPTED_SET{
    BoxKind::information, "Error", "KLD-540C returned corrupted data.  Try resetting the KLD-540C"};

enum class Reply { good, silent, twelve_bytes, fourteen_bytes, bad_checksum };

MeterFaults faults_for(Reply reply)
{
    MeterFaults faults;
    switch (reply) {
    case Reply::good:
        break;
    case Reply::silent:
        faults.silent = true;
        break;
    case Reply::twelve_bytes:
        faults.clock_reply_length = 12;
        break;
    case Reply::fourteen_bytes:
        faults.clock_reply_length = 14;
        break;
    case Reply::bad_checksum:
        faults.clock_bad_checksum = true;
        break;
    }
    return faults;
}

struct ClockFixture : EmulatedLink {
    const DateTime earlier{2020, 1, 2, 3, 4, 5};

    explicit ClockFixture(Reply reply)
    {
        // The next tick, one second on, finds the computer's clock at 14:05:30 on Saturday 9 March 2024.
        clock.set_start(QDateTime(QDate(2024, 3, 9), QTime(14, 5, 29)));
        start();
        meter.set_meter_time(QDateTime(QDate(2023, 9, 14), QTime(10, 15, 0)));  // read a second later
        meter.set_faults(faults_for(reply));
        state.set_returned_time(earlier);
    }
};

TEST(ClockRead, Outcomes)
{
    struct Case {
        Reply reply;
        std::vector<RecordedBox> boxes;
        bool not_responding;
    };
    const Case cases[] = {
        {Reply::good, {}, false},
        {Reply::silent, {NOT_RESPONDING}, true},
        {Reply::twelve_bytes, {NOT_RESPONDING}, true},
        {Reply::fourteen_bytes, {NOT_RESPONDING}, true},
        {Reply::bad_checksum, {CORRUPTED_READ}, true},
    };
    for (const Case& c : cases) {
        ClockFixture f(c.reply);
        f.state.request_clock_read_flag = true;
        f.tick();
        SCOPED_TRACE(static_cast<int>(c.reply));
        EXPECT_EQ(f.ports.writes().back(), request_clock_data);
        EXPECT_EQ(f.notices.boxes(), c.boxes);
        EXPECT_EQ(f.state.kld540c_not_responding.load(), c.not_responding);
        EXPECT_TRUE(f.state.clock_read);
        EXPECT_FALSE(f.state.request_clock_read_flag);
        const DateTime expected = c.reply == Reply::good ? DateTime{2023, 9, 14, 10, 15, 1} : f.earlier;
        EXPECT_EQ(f.state.returned_time(), expected);
    }
}

TEST(ClockSet, Outcomes)
{
    struct Case {
        Reply reply;
        std::vector<RecordedBox> boxes;
        bool not_responding;
        bool clock_reset;
    };
    const Case cases[] = {
        {Reply::good, {}, false, true},
        {Reply::silent, {NOT_RESPONDING}, true, false},
        {Reply::twelve_bytes, {NOT_RESPONDING}, true, false},
        {Reply::bad_checksum, {CORRUPTED_SET}, true, true},
    };
    for (const Case& c : cases) {
        ClockFixture f(c.reply);
        f.state.request_clock_reset_flag = true;
        f.tick();
        SCOPED_TRACE(static_cast<int>(c.reply));
        EXPECT_EQ(hex_string(f.ports.writes().back()), "aa 55 16 07 1e 05 0e 09 06 03 18 00 78");
        EXPECT_EQ(f.notices.boxes(), c.boxes);
        EXPECT_EQ(f.state.kld540c_not_responding.load(), c.not_responding);
        EXPECT_EQ(f.state.clock_reset.load(), c.clock_reset);
        if (c.reply == Reply::good)
            EXPECT_EQ(f.state.returned_time()->text().substr(0, 16), "2024-03-09 14:05");
        else
            EXPECT_EQ(f.state.returned_time(), f.earlier);
    }
}

// A measurement that comes inside a clock reply is added after any still waiting for the window.
TEST(Clock, StreamedMeasurementAmongTheRepliesIsPublishedAndTheClockAnswered)
{
    using namespace std::chrono_literals;
    for (std::atomic<bool> LinkState::*request :
        {&LinkState::request_clock_read_flag, &LinkState::request_clock_reset_flag}) {
        for (const bool download_waiting : {false, true}) {
            const bool set = request == &LinkState::request_clock_reset_flag;
            SCOPED_TRACE(set ? "set" : "read");
            SCOPED_TRACE(download_waiting ? "a downloaded measurement waiting" : "nothing waiting");
            EmulatedLink f;
            if (download_waiting)
                f.meter.add_measurement(insulation_test_measurement(0, QDateTime(QDate(2024, 3, 1), QTime(9, 0))));
            f.ports.set_measurement_interval(4500ms);
            f.start();
            if (download_waiting) {
                f.state.acquire_bulk_data_flag = true;
                f.tick();
            }
            f.state.acquire_single_data_points_flag = true;
            f.tick();  // streaming from T on, a measurement at T + 4.5 s
            f.state.*request = true;
            // The step finds nothing from T + 1 s to T + 4 s; the clock reply comes at once, the
            // measurement half a second later.
            f.tick();
            EXPECT_TRUE(f.notices.boxes().empty());
            EXPECT_FALSE(f.state.kld540c_not_responding);
            EXPECT_TRUE(set ? f.state.clock_reset : f.state.clock_read);
            EXPECT_TRUE(f.state.returned_time().has_value());
            const std::vector<Bytes> records = f.meter.records();
            ASSERT_EQ(records.size(), download_waiting ? 2u : 1u);
            const std::vector<Measurement> batch = f.state.take_batch();
            ASSERT_EQ(batch.size(), records.size());
            for (std::size_t k = 0; k < batch.size(); ++k)
                EXPECT_EQ(measurement_line(batch[k]), measurement_line(decode_record(records[k]).measurement));
        }
    }
}

TEST(ClockSet, DiscardsBytesAlreadyWaiting)
{
    ClockFixture f(Reply::good);
    MeterFaults stray;
    stray.stray_bytes_after = 3;  // left queued behind the model reply of the connection attempt
    f.meter.set_faults(stray);
    f.link->send_and_receive_message(request_info_msg, SIZE_OF_REQ_MODEL_MSG, MODEL_INFO_ID);
    f.meter.set_faults({});
    f.state.request_clock_reset_flag = true;
    f.tick();
    EXPECT_TRUE(f.notices.boxes().empty());
    EXPECT_TRUE(f.state.clock_reset);
}

}
