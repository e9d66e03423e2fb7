#include "backup/backup_lines.h"
#include "emulator/record_encoding.h"
#include "link/data_point.h"
#include "link/frames.h"

#include <gtest/gtest.h>

namespace {

// 2023-09-14 10:15:00, 123456.789 ohm, 10 s, code 7 (100 V), written out by hand.
const Bytes HAND_MADE_RECORD{0xAA, 0x55, 0x19, 0x12, 0x00, 0x0F, 0x0A, 0x0E, 0x04, 0x09, 0x17, 0x15, 0xCD, 0x5B, 0x07,
    0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x07, 0xCB, 0x01};

Bytes with_matching_checksum(Bytes record)
{
    const std::uint16_t sum = frame_checksum(ByteView(record).subspan(2, 20));
    record[22] = static_cast<std::uint8_t>(sum & 0xFF);
    record[23] = static_cast<std::uint8_t>(sum >> 8);
    return record;
}

TEST(DataPointRecord, DecodesTheHandMadeRecordToItsBackupLine)
{
    const DecodedRecord decoded = decode_record(HAND_MADE_RECORD);
    ASSERT_EQ(decoded.fault, RecordFault::none);
    EXPECT_EQ(decoded.measurement.resistance, 123456.789);
    EXPECT_EQ(measurement_line(decoded.measurement), "2023-09-14 10:15:00,1.23E+05,10,100,");
}

TEST(DataPointRecord, FieldDecoding)
{
    struct Case {
        std::size_t offset;
        Bytes field;
        double resistance;
        int period;
    };
    const Case cases[] = {
        {record_offset::RESISTANCE, {0xE8, 0x03, 0, 0, 0, 0, 0, 0}, 1.0, 10},
        {record_offset::RESISTANCE, {0x01, 0, 0, 0, 0, 0, 0, 0}, 0.001, 10},
        {record_offset::RESISTANCE, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 18446744073709551.615, 10},
        {record_offset::PERIOD, {0x2C, 0x01}, 123456.789, 300},
        {record_offset::PERIOD, {0xFF, 0xFF}, 123456.789, 65535},
    };
    for (const Case& c : cases) {
        Bytes record = HAND_MADE_RECORD;
        std::copy(c.field.begin(), c.field.end(), record.begin() + static_cast<long>(c.offset));
        const DecodedRecord decoded = decode_record(with_matching_checksum(record));
        ASSERT_EQ(decoded.fault, RecordFault::none) << hex_string(c.field);
        EXPECT_DOUBLE_EQ(decoded.measurement.resistance, c.resistance);
        EXPECT_EQ(decoded.measurement.period, c.period);
    }
}

TEST(DataPointRecord, JudgedByChecksumAndRangesAlone)
{
    struct Edit {
        std::size_t offset;
        std::uint8_t value;
    };
    struct Case {
        const char* what;
        std::vector<Edit> edits;
        RecordFault fault;
    };
    const Case cases[] = {
        {"any start byte", {{0, 0x00}}, RecordFault::none},
        {"any ID", {{2, 0x42}}, RecordFault::none},
        {"any length", {{3, 0xFF}}, RecordFault::none},
        {"any weekday", {{8, 0x99}}, RecordFault::none},
        {"29 February 2024", {{7, 29}, {9, 2}, {10, 24}}, RecordFault::none},
        {"29 February 2023", {{7, 29}, {9, 2}, {10, 23}}, RecordFault::out_of_range},
        {"30 February", {{7, 30}, {9, 2}}, RecordFault::out_of_range},
        {"second 60", {{4, 60}}, RecordFault::out_of_range},
        {"minute 60", {{5, 60}}, RecordFault::out_of_range},
        {"hour 24", {{6, 24}}, RecordFault::out_of_range},
        {"day 0", {{7, 0}}, RecordFault::out_of_range},
        {"31 September", {{7, 31}}, RecordFault::out_of_range},
        {"month 0", {{9, 0}}, RecordFault::out_of_range},
        {"month 13", {{9, 13}}, RecordFault::out_of_range},
        {"voltage code 8", {{21, 8}}, RecordFault::out_of_range},
        {"voltage code 255", {{21, 255}}, RecordFault::out_of_range},
    };
    for (const Case& c : cases) {
        Bytes record = HAND_MADE_RECORD;
        for (const Edit& edit : c.edits)
            record[edit.offset] = edit.value;
        EXPECT_EQ(decode_record(with_matching_checksum(record)).fault, c.fault) << c.what;
    }
    Bytes bad_sum = HAND_MADE_RECORD;
    bad_sum[22] ^= 1;
    EXPECT_EQ(decode_record(bad_sum).fault, RecordFault::checksum);
}

TEST(DataPointRecord, EmulatorCorruptionsAreCaught)
{
    const Measurement m{{2024, 2, 29, 23, 59, 59}, 5e8, 60, 6};
    EXPECT_EQ(decode_record(encode_record(m)).fault, RecordFault::none);
    const std::pair<RecordCorruption, RecordFault> cases[] = {
        {RecordCorruption::checksum, RecordFault::checksum},
        {RecordCorruption::february_30, RecordFault::out_of_range},
        {RecordCorruption::hour_24, RecordFault::out_of_range},
        {RecordCorruption::voltage_code_8, RecordFault::out_of_range},
    };
    for (const auto& [corruption, fault] : cases) {
        Bytes record = encode_record(m);
        corrupt_record(record, corruption);
        EXPECT_EQ(decode_record(record).fault, fault);
    }
}

TEST(MeasurementTexts, ResistanceAndVoltageForms)
{
    const std::pair<double, const char*> resistances[] = {
        {250, "2.50E+02"},
        {0.5, "5.00E-01"},
        {0, "0.00E+00"},
        {0.001, "1.00E-03"},
        {123456.789, "1.23E+05"},
        {999.4, "9.99E+02"},
        {999.6, "1.00E+03"},
        {18446744073709551.615, "1.84E+16"},
    };
    for (const auto& [ohms, text] : resistances)
        EXPECT_EQ(resistance_text(ohms), text) << ohms;

    const char* const voltage_texts[] = {"0", "0.0001", "0.001", "0.01", "0.1", "1", "10", "100"};
    for (std::uint8_t code = 0; code < voltages.size(); ++code) {
        const Measurement m{{2023, 9, 14, 10, 15, 0}, 1, 600, code};
        EXPECT_EQ(measurement_texts(m).voltage, voltage_texts[code]);
    }
}

// Only what the meter sends by itself while streaming is taken out ahead of a reply.
TEST(DataPointRecord, StreamedRecordsAreToldFromRepliesAndDownloadRecords)
{
    Bytes streamed = HAND_MADE_RECORD;
    streamed[2] = SINGLE_POINT_ID;
    streamed = with_matching_checksum(streamed);
    Bytes bad_checksum = streamed;
    ++bad_checksum[23];
    const struct {
        const char* what;
        Bytes bytes;
        bool streamed;
        bool starts_like_one;
    } cases[] = {
        {"a streamed record", streamed, true, true},
        {"a download record", HAND_MADE_RECORD, false, false},
        {"a streamed record with a bad checksum", bad_checksum, false, true},
        {"a streamed record cut short", Bytes(streamed.begin(), streamed.end() - 1), false, true},
        {"its first two bytes", {0xAA, 0x55}, false, true},
        {"a handshake reply", {0xAA, 0x55, 0x15, 0x00, 0x15, 0x00}, false, false},
        {"nothing", {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(streamed_record(c.bytes).has_value(), c.streamed);
        EXPECT_EQ(starts_like_streamed_record(c.bytes), c.starts_like_one);
    }
}

}
