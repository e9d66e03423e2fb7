#include "testbed/emulated_link.h"
#include "testbed/measurement_lines.h"
#include "backup/backup_lines.h"
#include "emulator/sample_measurements.h"
#include "link/frames.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

const QDateTime FIRST_TAKEN(QDate(2024, 3, 1), QTime(9, 0));

RecordedBox bad_records_box(const std::string& list)
{
    return {BoxKind::information, "Error", "Data Point(s) " + list + " are corrupted and will not be displayed"};
}

void append(std::vector<std::string>& lines, const std::vector<std::string>& more)
{
    lines.insert(lines.end(), more.begin(), more.end());
}

// A connected KLD-540C link whose meter holds `stored` measurements.
struct BulkFixture : EmulatedLink {
    std::vector<Measurement> stored;

    explicit BulkFixture(std::size_t count) : stored(insulation_test_measurements(count, FIRST_TAKEN))
    {
        meter.add_measurements(stored);
        start();
    }
    void download()
    {
        state.acquire_bulk_data_flag = true;
        tick();
    }
};

TEST(Bulk, CorruptedThirdOfFiveIsListedAndTheRestPublished)
{
    BulkFixture f(5);
    MeterFaults faults;
    faults.corrupt_bulk_records[3] = RecordCorruption::checksum;
    f.meter.set_faults(faults);
    f.download();

    EXPECT_EQ(f.notices.boxes(), std::vector<RecordedBox>{bad_records_box("3,")});
    EXPECT_TRUE(f.state.data_available_flag);
    const std::vector<Measurement> batch = f.state.take_batch();
    ASSERT_EQ(batch.size(), 4u);
    const std::size_t meter_numbers[] = {1, 2, 4, 5};
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(measurement_line(batch[k]), measurement_line(f.stored[meter_numbers[k] - 1]));
    EXPECT_FALSE(f.state.data_available_flag);
}

TEST(Bulk, FieldsOutOfRangeAreCorrupted)
{
    BulkFixture f(6);
    MeterFaults faults;
    faults.corrupt_bulk_records[2] = RecordCorruption::february_30;
    faults.corrupt_bulk_records[4] = RecordCorruption::hour_24;
    faults.corrupt_bulk_records[6] = RecordCorruption::voltage_code_8;
    f.meter.set_faults(faults);
    f.download();
    EXPECT_EQ(f.notices.boxes(), std::vector<RecordedBox>{bad_records_box("2,4,6,")});
    EXPECT_EQ(f.state.num_records, 3);
}

TEST(Bulk, TrailingRemainderIsIgnoredSilently)
{
    for (std::size_t remainder : {1u, 23u}) {
        BulkFixture f(3);
        MeterFaults faults;
        faults.stray_bytes_after = remainder;
        f.meter.set_faults(faults);
        f.download();
        EXPECT_TRUE(f.notices.boxes().empty()) << remainder;
        EXPECT_EQ(f.state.num_records, 3) << remainder;
    }
}

TEST(Bulk, StrayLeadingByteShiftsEveryRecord)
{
    BulkFixture f(3);
    MeterFaults faults;
    faults.stray_bytes_before = 1;
    f.meter.set_faults(faults);
    f.state.num_records = 7;  // a previous batch's count
    f.download();
    EXPECT_EQ(f.notices.boxes(), std::vector<RecordedBox>{bad_records_box("1,2,3,")});
    EXPECT_EQ(f.state.num_records, 0);
    EXPECT_FALSE(f.state.data_available_flag);
    EXPECT_TRUE(f.state.no_good_records_flag);
}

TEST(Bulk, KeepsTheFirst999GoodRecords)
{
    BulkFixture f(1001);
    f.download();
    EXPECT_EQ(f.notices.boxes(), std::vector<RecordedBox>{bad_records_box("1000,1001,")});
    const std::vector<Measurement> batch = f.state.take_batch();
    ASSERT_EQ(batch.size(), MAX_BATCH);
    EXPECT_EQ(measurement_line(batch.back()), measurement_line(f.stored[998]));
}

TEST(Bulk, ShortReplyPublishesNothingWithoutABox)
{
    EmulatedLink emulated;
    emulated.meter.add_raw_record(Bytes(10, 0x11));
    emulated.start();
    emulated.state.acquire_bulk_data_flag = true;
    emulated.tick();
    EXPECT_TRUE(emulated.notices.boxes().empty());
    EXPECT_EQ(emulated.state.num_records, 0);
    EXPECT_FALSE(emulated.state.data_available_flag);
}

TEST(Bulk, SilentMeterLeavesTheTablesAlone)
{
    BulkFixture f(2);
    f.download();
    f.state.take_batch();
    MeterFaults silent;
    silent.silent = true;
    f.meter.set_faults(silent);
    f.notices.clear();
    f.download();
    const RecordedBox not_responding{BoxKind::information, "Error", "KLD-540C is not responding"};
    EXPECT_EQ(f.notices.boxes(), std::vector<RecordedBox>{not_responding});
    EXPECT_TRUE(f.state.kld540c_not_responding);
    EXPECT_EQ(f.state.num_records, 2);
    EXPECT_FALSE(f.state.data_available_flag);
}

TEST(Bulk, WaitsThreeSecondsAfterTheLastByte)
{
    BulkFixture f(2);
    const auto before = f.clock.elapsed();
    f.download();
    EXPECT_EQ(f.clock.elapsed() - before, ManualTicks::TICK_PERIOD + 3s);
}

// What a StreamFixture's meter measures: every two seconds, from two seconds after the streaming
// request (the virtual clock starts at 14:05:30).
const std::vector<std::string> STREAMED{
    "2024-03-09 14:05:33,1.00E+05,15,1,",
    "2024-03-09 14:05:35,2.30E+06,30,10,",
    "2024-03-09 14:05:37,3.60E+07,60,100,",
    "2024-03-09 14:05:39,4.90E+08,600,1,",
    "2024-03-09 14:05:41,6.20E+09,15,10,",
    "2024-03-09 14:05:43,7.50E+10,30,100,",
    "2024-03-09 14:05:45,5.00E+11,60,1,",
    "2024-03-09 14:05:47,1.10E+05,600,10,",
    "2024-03-09 14:05:49,2.40E+06,15,100,",
    "2024-03-09 14:05:51,3.70E+07,30,1,",
    "2024-03-09 14:05:53,5.00E+08,60,10,",
    "2024-03-09 14:05:55,6.30E+09,600,100,",
};

// A connected KLD-540C link taking a measurement every two seconds while streaming.
struct StreamFixture : EmulatedLink {
    StreamFixture()
    {
        ports.set_measurement_interval(2s);
        start();
        state.acquire_single_data_points_flag = true;
    }
};

TEST(Poll, FirstStepSendsTheRequestThenEachStepReadsOneRecord)
{
    StreamFixture f;
    f.tick();
    EXPECT_EQ(f.ports.writes().back(), request_single_pt_data);
    EXPECT_FALSE(f.state.data_available_flag);

    f.ports.clear_written();
    f.tick();
    EXPECT_TRUE(f.ports.writes().empty());
    ASSERT_TRUE(f.state.data_available_flag);
    const std::vector<Measurement> batch = f.state.take_batch();
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_EQ(batch.front().date_time.year, 2024);
}

TEST(Poll, RecordsArrivingAroundTheEndOfAStepAreTakenWhole)
{
    // A discard takes effect 2 ms after the call, as the host gets round to it. The first step
    // sends the request at T and discards, ending at T + 2 ms; the meter starts measuring once
    // the request is in, at T + 7.3 ms. The second step reads from T + 1.002 s until T + 4.002 s.
    // A record takes 25 ms to arrive.
    const struct {
        const char* what;
        std::chrono::milliseconds interval;
        int steps_until_taken;
    } cases[] = {
        {"starting 10 ms before the second step's limit", 3985ms, 2},
        {"starting just after the second step found nothing", 3995ms, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EmulatedLink f;
        f.ports.set_paced(true);
        f.ports.set_discard_latency(2ms);
        f.ports.set_measurement_interval(c.interval);
        f.start();
        f.state.acquire_single_data_points_flag = true;
        for (int step = 1; step < c.steps_until_taken; ++step)
            f.tick();
        EXPECT_FALSE(f.state.data_available_flag);
        f.tick();
        ASSERT_TRUE(f.state.data_available_flag);
        ASSERT_EQ(f.meter.records().size(), 1u);
        EXPECT_EQ(lines_of(f.state.take_batch()), std::vector<std::string>{"2024-03-09 14:05:35,1.00E+05,15,1,"});
    }
}

TEST(Poll, RecordCutOffByAGapIsThrownAway)
{
    EmulatedLink f;
    f.ports.set_measurement_interval(2500ms);
    f.start();
    f.state.acquire_single_data_points_flag = true;
    f.tick();  // the request goes out at T; measurements at T + 2.5 s and T + 5 s
    f.ports.stall_next_output(10, 600ms);
    f.tick();  // ten bytes at T + 2.5 s, then 0.6 s without one
    f.tick();  // the other fourteen
    EXPECT_FALSE(f.state.data_available_flag);
    f.tick();
    ASSERT_TRUE(f.state.data_available_flag);
    ASSERT_EQ(f.meter.records().size(), 2u);
    // The second measurement; the first was cut off.
    EXPECT_EQ(lines_of(f.state.take_batch()), std::vector<std::string>{"2024-03-09 14:05:36,2.30E+06,30,10,"});
}

TEST(Poll, CorruptedStreamedRecords)
{
    struct Case {
        RecordCorruption corruption;
        std::vector<RecordedBox> boxes;
    };
    const Case cases[] = {
        {RecordCorruption::checksum, {}},
        {RecordCorruption::hour_24, {{BoxKind::information, "Error", "Data was corrupted and not stored"}}},
    };
    for (const Case& c : cases) {
        StreamFixture f;
        f.tick();
        f.state.num_records = 5;
        MeterFaults faults;
        faults.corrupt_next_streamed = c.corruption;
        f.meter.set_faults(faults);
        f.tick();
        EXPECT_EQ(f.notices.boxes(), c.boxes);
        EXPECT_FALSE(f.state.data_available_flag);
        EXPECT_EQ(f.state.num_records, 5);
    }
}

TEST(Poll, TickingAutoConnectAgainSendsANewRequest)
{
    StreamFixture f;
    f.tick();
    f.state.acquire_single_data_points_flag = false;
    f.tick();
    f.state.acquire_single_data_points_flag = true;
    f.ports.clear_written();
    f.tick();
    EXPECT_EQ(f.ports.writes(), std::vector<Bytes>{request_single_pt_data});
}

TEST(Poll, StreamingResumesOnAMeterSwitchedOffAndOn)
{
    StreamFixture f;
    f.tick();
    f.tick();
    ASSERT_TRUE(f.state.data_available_flag);

    f.ports.unplug();
    f.tick();
    ASSERT_FALSE(f.state.connection);
    f.meter.power_cycle();
    f.ports.plug();
    f.tick();
    ASSERT_TRUE(f.state.connection);
    ASSERT_TRUE(f.state.acquire_single_data_points_flag);

    f.state.take_batch();
    f.ports.clear_written();
    f.tick();
    EXPECT_EQ(f.ports.writes(), std::vector<Bytes>{request_single_pt_data});
    f.tick();
    EXPECT_TRUE(f.state.data_available_flag);
}

TEST(Poll, AStreamedMeasurementOutlivesADownloadWithNoGoodRecordInTheSameTick)
{
    StreamFixture f;
    // Bulk replies start with bytes too few for a record, so no downloaded record is good.
    f.meter.add_raw_record(Bytes(10, 0x11));
    f.tick();
    // One measurement, read by the next streaming step; none while the download runs.
    f.ports.set_measurement_interval(std::chrono::hours(1));
    f.state.acquire_bulk_data_flag = true;
    f.tick();
    EXPECT_TRUE(f.state.no_good_records_flag);
    const std::vector<Measurement> batch = f.state.take_batch();
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_EQ(batch.front().date_time.year, 2024);
}

TEST(Poll, ADownloadAfterAStreamedMeasurementIsAddedToItUntilTheWindowTakesIt)
{
    // The download brings the meter's memory: the three stored, then the two it has streamed.
    const struct {
        const char* what;
        bool taken;
        std::vector<std::string> batch;
    } cases[] = {
        {"streamed measurement waiting", false,
            {
                "2024-03-09 14:05:33,1.00E+05,15,1,",
                "2024-03-01 09:00:00,1.00E+05,15,1,",
                "2024-03-01 09:01:00,2.30E+06,30,10,",
                "2024-03-01 09:02:00,3.60E+07,60,100,",
                "2024-03-09 14:05:33,1.00E+05,15,1,",
                "2024-03-09 14:05:35,2.30E+06,30,10,",
            }},
        {"streamed measurement taken", true,
            {
                "2024-03-01 09:00:00,1.00E+05,15,1,",
                "2024-03-01 09:01:00,2.30E+06,30,10,",
                "2024-03-01 09:02:00,3.60E+07,60,100,",
                "2024-03-09 14:05:33,1.00E+05,15,1,",
                "2024-03-09 14:05:35,2.30E+06,30,10,",
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StreamFixture f;
        f.meter.add_measurements(insulation_test_measurements(3, FIRST_TAKEN));
        f.tick();
        f.tick();
        ASSERT_TRUE(f.state.data_available_flag);
        if (c.taken)
            f.state.take_batch();

        // A meter measuring every two seconds would never let the line fall silent.
        f.ports.set_measurement_interval(std::chrono::hours(1));
        f.state.acquire_single_data_points_flag = false;
        f.state.acquire_bulk_data_flag = true;
        f.tick();
        EXPECT_EQ(lines_of(f.state.take_batch()), c.batch);
    }
}

// Batches the window has not taken yet: every measurement arrives once, in the meter's order.
TEST(Batch, StreamedMeasurementsWaitingForTheWindowAreAddedInTurn)
{
    const struct {
        const char* what;
        int ticks_between_takes;
    } cases[] = {
        {"taken after every step", 1},
        {"taken after every third step", 3},
        {"taken once, after twelve steps", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StreamFixture f;
        f.tick();
        std::vector<std::string> taken;
        for (int round = 0; round < 12 / c.ticks_between_takes; ++round) {
            for (int k = 0; k < c.ticks_between_takes; ++k)
                f.tick();
            append(taken, lines_of(f.state.take_batch()));
        }
        EXPECT_EQ(taken, STREAMED);
    }
}

TEST(Batch, DownloadsWaitingForTheWindowAreAddedAndAnEmptyOneChangesNothing)
{
    BulkFixture f(3);
    f.download();
    MeterFaults all_corrupted;
    all_corrupted.stray_bytes_before = 1;
    f.meter.set_faults(all_corrupted);
    f.download();
    EXPECT_TRUE(f.state.no_good_records_flag);
    f.meter.set_faults({});
    f.download();

    std::vector<std::string> expected = lines_of(f.stored);
    append(expected, lines_of(f.stored));
    EXPECT_EQ(lines_of(f.state.take_batch()), expected);
    EXPECT_FALSE(f.state.data_available_flag);
}

TEST(Batch, ADownloadOf999OnAWaitingStreamedMeasurementKeepsAllAndHandsTheSurplusOnLater)
{
    StreamFixture f;
    const std::vector<Measurement> stored = insulation_test_measurements(MAX_BATCH - 1, FIRST_TAKEN);
    f.meter.add_measurements(stored);
    f.tick();  // the request; the meter measures 2 s later, then not for an hour
    f.ports.set_measurement_interval(std::chrono::hours(1));
    f.tick();
    ASSERT_EQ(f.meter.records().size(), MAX_BATCH);
    // The streamed one, then the meter's memory: the stored ones and the streamed one again.
    std::vector<std::string> expected{STREAMED.front()};
    append(expected, lines_of(stored));
    expected.push_back(STREAMED.front());

    f.state.acquire_bulk_data_flag = true;
    f.tick();
    EXPECT_TRUE(f.notices.boxes().empty());
    std::vector<std::string> taken = lines_of(f.state.take_batch());
    EXPECT_EQ(taken.size(), MAX_BATCH);
    f.tick();
    append(taken, lines_of(f.state.take_batch()));
    EXPECT_EQ(taken, expected);
}

// With the waiting batch full the meter's records stay in the port, and none is lost once the
// window makes room. A clock request waits until they have been read: its reply would come behind
// more of them than its read takes.
TEST(Batch, StreamingWaitsInThePortWhileTheBatchIsFull)
{
    const struct {
        const char* what;
        std::atomic<bool> LinkState::*request;
        std::atomic<bool> LinkState::*answer;
    } cases[] = {
        {"nothing else asked", nullptr, nullptr},
        {"the clock read meanwhile", &LinkState::request_clock_read_flag, &LinkState::clock_read},
        {"the clock set meanwhile", &LinkState::request_clock_reset_flag, &LinkState::clock_reset},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BulkFixture f(MAX_BATCH);
        // Slow enough for the line to fall silent after a clock reply.
        f.ports.set_measurement_interval(4s);
        f.download();
        f.state.acquire_single_data_points_flag = true;
        f.tick();  // the request
        if (c.request)
            f.state.*c.request = true;
        const auto before = f.clock.elapsed();
        constexpr int HELD_TICKS = 24;
        for (int k = 0; k < HELD_TICKS; ++k)
            f.tick();
        EXPECT_EQ(f.clock.elapsed() - before, HELD_TICKS * ManualTicks::TICK_PERIOD) << "something was read";
        EXPECT_EQ(lines_of(f.state.take_batch()), lines_of(f.stored));

        std::vector<std::string> streamed;
        for (int k = 0; k < 4; ++k) {
            f.tick();
            append(streamed, lines_of(f.state.take_batch()));
        }
        // Every one the meter measured, four seconds apart from the request, none twice.
        EXPECT_EQ(streamed,
            (std::vector<std::string>{
                "2024-03-09 14:05:39,1.00E+05,15,1,",
                "2024-03-09 14:05:43,2.30E+06,30,10,",
                "2024-03-09 14:05:47,3.60E+07,60,100,",
                "2024-03-09 14:05:51,4.90E+08,600,1,",
                "2024-03-09 14:05:55,6.20E+09,15,10,",
                "2024-03-09 14:05:59,7.50E+10,30,100,",
                "2024-03-09 14:06:03,5.00E+11,60,1,",
                "2024-03-09 14:06:07,1.10E+05,600,10,",
                "2024-03-09 14:06:11,2.40E+06,15,100,",
            }));
        EXPECT_TRUE(f.notices.boxes().empty());
        if (c.request) {
            EXPECT_FALSE(f.state.*c.request);
            EXPECT_TRUE(f.state.*c.answer);
        }
    }
}

}
