#include "emulator/record_encoding.h"
#include "emulator/sample_measurements.h"

#include <gtest/gtest.h>

#include <set>

namespace {
Measurement measurement(DateTime when, double ohms, int period, std::uint8_t voltage_code)
{
    Measurement m;
    m.date_time = when;
    m.resistance = ohms;
    m.period = period;
    m.voltage_code = voltage_code;
    return m;
}

void expect_same(const Measurement& expected, const Measurement& actual)
{
    EXPECT_EQ(expected.date_time, actual.date_time);
    EXPECT_EQ(expected.resistance, actual.resistance);
    EXPECT_EQ(expected.period, actual.period);
    EXPECT_EQ(expected.voltage_code, actual.voltage_code);
}
}

TEST(RecordEncoding, DecodesBackToTheMeasurement)
{
    const Measurement cases[] = {
        measurement({2024, 3, 9, 14, 5, 30}, 123000.0, 60, 7), measurement({2000, 1, 1, 0, 0, 0}, 0.001, 0, 0),
        measurement({2024, 2, 29, 23, 59, 59}, 5e11, 65535, 5), measurement({2255, 12, 31, 12, 0, 0}, 1.5, 600, 1),
        measurement({2024, 3, 9, 14, 5, 30}, 1.8e16, 60, 7),  // near the top of the unsigned field
    };
    for (const Measurement& m : cases) {
        SCOPED_TRACE(m.date_time.text());
        const Bytes record = encode_record(m);
        ASSERT_EQ(record.size(), SIZE_OF_DATA_POINT);
        EXPECT_EQ(hex_string(ByteView(record).first(4)), "aa 55 19 12");
        const DecodedRecord decoded = decode_record(record);
        EXPECT_EQ(decoded.fault, RecordFault::none);
        expect_same(m, decoded.measurement);
    }
}

TEST(RecordEncoding, CarriesTheWeekdayFromSundayAndTheStreamingId)
{
    const Bytes saturday = encode_record(measurement({2024, 3, 9, 0, 0, 0}, 1, 15, 5), SINGLE_POINT_ID);
    const Bytes sunday = encode_record(measurement({2024, 3, 10, 0, 0, 0}, 1, 15, 5));
    EXPECT_EQ(saturday[record_offset::DATE + meter_date::WEEKDAY], 6);
    EXPECT_EQ(sunday[record_offset::DATE + meter_date::WEEKDAY], 0);
    EXPECT_EQ(saturday[frame_offset::ID], SINGLE_POINT_ID);
}

TEST(RecordEncoding, CorruptedRecordsFailTheirCheck)
{
    const struct {
        RecordCorruption corruption;
        RecordFault fault;
    } cases[] = {
        {RecordCorruption::checksum, RecordFault::checksum},
        {RecordCorruption::february_30, RecordFault::out_of_range},
        {RecordCorruption::hour_24, RecordFault::out_of_range},
        {RecordCorruption::voltage_code_8, RecordFault::out_of_range},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.corruption));
        Bytes record = encode_record(measurement({2023, 9, 14, 10, 15, 0}, 1e6, 30, 6));
        corrupt_record(record, c.corruption);
        EXPECT_EQ(decode_record(record).fault, c.fault);
    }
}

TEST(SampleMeasurements, AreGoodRecordsOneMinuteApartWithinTheInsulationTestRanges)
{
    const QDateTime first(QDate(2023, 12, 31), QTime(23, 58, 0));
    const auto measurements = insulation_test_measurements(200, first);
    ASSERT_EQ(measurements.size(), 200u);
    std::set<double> resistances;
    for (std::size_t i = 0; i < measurements.size(); ++i) {
        const Measurement& m = measurements[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(m.date_time, DateTime::from_qt(first.addSecs(60 * static_cast<qint64>(i))));
        EXPECT_GE(m.resistance, 1e5);
        EXPECT_LE(m.resistance, 5e11);
        EXPECT_TRUE(m.period == 15 || m.period == 30 || m.period == 60 || m.period == 600);
        EXPECT_GE(m.voltage_code, 5);
        EXPECT_LE(m.voltage_code, 7);
        const DecodedRecord decoded = decode_record(encode_record(m));
        EXPECT_EQ(decoded.fault, RecordFault::none);
        expect_same(m, decoded.measurement);
        resistances.insert(m.resistance);
    }
    EXPECT_GT(resistances.size(), 50u);
}
