#include "emulator/meter_emulator.h"
#include "emulator/record_encoding.h"
#include "link/clock_messages.h"
#include "link/frames.h"
#include "link/model_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {
const QDateTime START(QDate(2024, 3, 9), QTime(14, 5, 30));

class MeterTest : public ::testing::Test {
protected:
    MeterEmulator make(MeterModel model)
    {
        return MeterEmulator(model, [this] { return host_now; });
    }

    QDateTime host_now = START;
    MeterEmulator meter = make(MeterModel::kld_540c);
};

Bytes frame(std::uint8_t id, const Bytes& payload) { return build_frame(id, payload, ChecksumOrder::low_first); }

Bytes scramble_message(std::uint32_t initial, std::uint32_t step)
{
    Bytes payload;
    for (std::uint32_t value : {initial, step})
        for (int i = 0; i < 4; ++i)
            payload.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return frame(SCRAMBLE_DATA_ID, payload);
}

Bytes application_message(const std::array<std::uint64_t, 4>& words)
{
    Bytes payload;
    for (std::uint64_t word : words)
        for (int i = 0; i < 8; ++i)
            payload.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
    return frame(WRITE_APPLICATION_ID, payload);
}

void no_fault(MeterFaults&) {}

const Bytes ACK{0xAA, 0x55, 0x15, 0x00, 0x15, 0x00};
}

TEST_F(MeterTest, AnswersHandshakesByModelAndFault)
{
    const struct {
        const char* name;
        MeterModel model;
        void (*fault)(MeterFaults&);
        Bytes request;
        std::string reply;
    } cases[] = {
        {"540C, its own", MeterModel::kld_540c, no_fault, request_ack_msg, "aa 55 15 00 15 00"},
        {"540C, the 563C's", MeterModel::kld_540c, no_fault, request_ack_563c_msg, ""},
        {"563C, the 540C's", MeterModel::kld_563c, no_fault, request_ack_msg, "aa 55 25 00 25 00"},
        {"563C, its own", MeterModel::kld_563c, no_fault, request_ack_563c_msg, "aa 55 25 00 25 00"},
        {"other device", MeterModel::kld_540c, [](MeterFaults& f) { f.handshake_id = 0x33; }, request_ack_563c_msg,
            "aa 55 33 00 33 00"},
        {"bad checksum", MeterModel::kld_540c, [](MeterFaults& f) { f.handshake_bad_checksum = true; }, request_ack_msg,
            "aa 55 15 00 16 00"},
        {"silent", MeterModel::kld_540c, [](MeterFaults& f) { f.silent = true; }, request_ack_msg, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MeterEmulator m = make(c.model);
        m.update_faults(c.fault);
        EXPECT_EQ(hex_string(m.receive(c.request)), c.reply);
    }
}

TEST_F(MeterTest, FindsRequestsSplitAcrossWritesAndAfterGarbage)
{
    const Bytes garbage{0x00, 0xAA, 0x13, 0x55, 0xAA, 0x55, 0x99, 0x00};
    EXPECT_TRUE(meter.receive(garbage).empty());
    EXPECT_TRUE(meter.receive(ByteView(request_ack_msg).first(3)).empty());
    EXPECT_EQ(meter.receive(ByteView(request_ack_msg).subspan(3)), ACK);

    Bytes two = request_ack_msg;
    two.insert(two.end(), request_ack_msg.begin(), request_ack_msg.end());
    EXPECT_EQ(meter.receive(two).size(), 2 * ACK.size());

    const Bytes bad_checksum{0xAA, 0x55, 0x15, 0x00, 0x00, 0x16};
    EXPECT_TRUE(meter.receive(bad_checksum).empty());
    // The set-clock frame carries its checksum high byte first; the other order is wrong.
    Bytes set_clock = build_set_clock_frame(START);
    std::swap(set_clock[11], set_clock[12]);
    EXPECT_TRUE(meter.receive(set_clock).empty());
    EXPECT_EQ(meter.receive(request_ack_msg), ACK);
}

TEST_F(MeterTest, ReportsModelAndVersionFieldsInEachMode)
{
    const struct {
        MeterModel model;
        MeterMode mode;
        const char* model_text;
        const char* version_text;
    } cases[] = {
        {MeterModel::kld_540c, MeterMode::application, "KLD-540C", "3.15"},
        {MeterModel::kld_563c, MeterMode::application, "KLD-563C", "1.2.13"},
        {MeterModel::kld_540c, MeterMode::bootloader, "KLD540CL", "1.0"},
        {MeterModel::kld_563c, MeterMode::bootloader, "KLD563CL", "1.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model_text);
        MeterEmulator m = make(c.model);
        m.set_mode(c.mode);
        const Bytes reply = m.receive(request_info_msg);
        ASSERT_EQ(reply.size(), SIZE_OF_REQ_MODEL_MSG);
        EXPECT_EQ(check_framed_reply(reply, MODEL_INFO_ID).fault, ReplyFault::none);
        using namespace model_info_offset;
        EXPECT_EQ(decode_text_field(ByteView(reply).subspan(MODEL, FIELD_SIZE)), c.model_text);
        EXPECT_EQ(decode_text_field(ByteView(reply).subspan(VERSION, FIELD_SIZE)), c.version_text);
    }
}

TEST_F(MeterTest, SendsRawModelFieldsAsSet)
{
    const Bytes twelve{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L'};
    meter.set_identity(MeterMode::application, {twelve, {0xC3, 0x28}});
    const Bytes reply = meter.receive(request_info_msg);
    ASSERT_EQ(reply.size(), SIZE_OF_REQ_MODEL_MSG);
    EXPECT_EQ(check_framed_reply(reply, MODEL_INFO_ID).fault, ReplyFault::none);
    EXPECT_EQ(hex_string(ByteView(reply).subspan(model_info_offset::MODEL, 12)), hex_string(twelve));
    EXPECT_EQ(
        hex_string(ByteView(reply).subspan(model_info_offset::VERSION, 12)), "c3 28 00 00 00 00 00 00 00 00 00 00");
}

TEST_F(MeterTest, BulkReplySendsEveryRecordWithChosenOnesSpoilt)
{
    Measurement m;
    m.date_time = {2024, 1, 2, 3, 4, 5};
    m.resistance = 1e6;
    m.period = 60;
    m.voltage_code = 7;
    const Bytes raw(SIZE_OF_DATA_POINT, 0x11);
    meter.add_measurement(m);
    meter.add_raw_record(raw);
    meter.add_measurement(m);
    meter.update_faults([](MeterFaults& f) {
        f.corrupt_bulk_records = {{3, RecordCorruption::hour_24}};
        f.stray_bytes_before = 1;
        f.stray_bytes_after = 2;
    });

    const Bytes reply = meter.receive(request_bulk_data);
    ASSERT_EQ(reply.size(), 1 + 3 * SIZE_OF_DATA_POINT + 2);
    EXPECT_EQ(reply.front(), STRAY_BYTE);
    EXPECT_EQ(reply.back(), STRAY_BYTE);
    const ByteView records = ByteView(reply).subspan(1, 3 * SIZE_OF_DATA_POINT);
    EXPECT_EQ(decode_record(records.first(24)).fault, RecordFault::none);
    EXPECT_EQ(hex_string(records.subspan(24, 24)), hex_string(raw));
    EXPECT_EQ(decode_record(records.subspan(48, 24)).fault, RecordFault::out_of_range);
    meter.set_faults({});
    EXPECT_EQ(decode_record(meter.receive(request_bulk_data)).fault, RecordFault::none) << "stored records stay sound";
}

TEST_F(MeterTest, ClockRunsFromTheTimeItWasSet)
{
    const QDateTime told(QDate(2099, 12, 31), QTime(23, 59, 59));
    const ClockReply after_set = check_clock_reply(meter.receive(build_set_clock_frame(told)));
    EXPECT_EQ(after_set.fault, ClockReplyFault::none);
    EXPECT_EQ(after_set.time, DateTime::from_qt(told));

    host_now = host_now.addSecs(2);
    const ClockReply read = check_clock_reply(meter.receive(request_clock_data));
    EXPECT_EQ(read.fault, ClockReplyFault::none);
    EXPECT_EQ(read.time, (DateTime{2000, 1, 1, 0, 0, 1})) << "the year is sent modulo 100";
}

TEST_F(MeterTest, ClockFaultsSpoilTheReply)
{
    const struct {
        void (*fault)(MeterFaults&);
        std::size_t size;
        ClockReplyFault fault_seen;
    } cases[] = {
        {[](MeterFaults& f) { f.clock_reply_length = 12; }, 12, ClockReplyFault::wrong_length},
        {[](MeterFaults& f) { f.clock_reply_length = 14; }, 14, ClockReplyFault::wrong_length},
        {[](MeterFaults& f) { f.clock_bad_checksum = true; }, 13, ClockReplyFault::corrupted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        meter.set_faults({});
        meter.update_faults(c.fault);
        const Bytes reply = meter.receive(request_clock_data);
        EXPECT_EQ(reply.size(), c.size);
        EXPECT_EQ(check_clock_reply(reply).fault, c.fault_seen);
    }
}

TEST_F(MeterTest, StreamsNewMeasurementsUntilTheBootloaderIsEntered)
{
    EXPECT_TRUE(meter.take_new_measurement().empty());
    EXPECT_TRUE(meter.receive(request_single_pt_data).empty());
    meter.set_meter_time(QDateTime(QDate(2023, 9, 14), QTime(10, 15, 0)));
    host_now = host_now.addSecs(5);

    const Bytes record = meter.take_new_measurement();
    ASSERT_EQ(record.size(), SIZE_OF_DATA_POINT);
    EXPECT_EQ(record[frame_offset::ID], SINGLE_POINT_ID);
    const DecodedRecord decoded = decode_record(record);
    EXPECT_EQ(decoded.fault, RecordFault::none);
    EXPECT_EQ(decoded.measurement.date_time, (DateTime{2023, 9, 14, 10, 15, 5}));
    EXPECT_EQ(meter.records().size(), 1u) << "a new measurement is stored too";

    meter.receive(request_clock_data);
    meter.update_faults([](MeterFaults& f) { f.corrupt_next_streamed = RecordCorruption::checksum; });
    EXPECT_EQ(decode_record(meter.take_new_measurement()).fault, RecordFault::checksum);
    EXPECT_EQ(decode_record(meter.take_new_measurement()).fault, RecordFault::none) << "the fault fires once";

    meter.receive(enter_bootloader_msg);
    EXPECT_FALSE(meter.streaming());
    EXPECT_TRUE(meter.take_new_measurement().empty());
}

TEST_F(MeterTest, BootloaderSessionYieldsTheUnscrambledImage)
{
    const std::uint32_t initial = 0x9E3779B9;
    const std::uint32_t step = 0x7F4A7C15;
    const std::array<std::uint64_t, 8> image{0x0123456789ABCDEF, 0, ~0ULL, 42, 7, 8, 9, 0xFEDCBA9876543210};
    auto scrambled = [&](std::size_t k) { return image[k] ^ (initial + k * std::uint64_t{step}); };

    EXPECT_TRUE(meter.receive(enter_bootloader_msg).empty());
    EXPECT_EQ(meter.mode(), MeterMode::bootloader);
    EXPECT_TRUE(meter.receive(request_clock_data).empty()) << "the bootloader keeps no clock";
    const Bytes display = frame(WRITE_DISPLAY_ID, {'F', 'L', 'A', 'S', 'H', ' ', '0', '0', '0'});
    EXPECT_EQ(hex_string(display), "aa 55 20 09 46 4c 41 53 48 20 30 30 30 47 02");
    EXPECT_EQ(meter.receive(display), ACK);
    EXPECT_EQ(meter.display_text(), "FLASH 000");
    EXPECT_EQ(meter.receive(erase_application_msg), ACK);
    EXPECT_EQ(meter.receive(scramble_message(initial, step)), ACK);
    EXPECT_EQ(meter.receive(application_message({scrambled(0), scrambled(1), scrambled(2), scrambled(3)})), ACK);
    EXPECT_EQ(meter.receive(application_message({scrambled(4), scrambled(5), scrambled(6), scrambled(7)})), ACK);
    EXPECT_EQ(meter.receive(exit_bootloader_msg), ACK);
    EXPECT_EQ(meter.mode(), MeterMode::application);

    Bytes expected;
    for (std::uint64_t word : image)
        for (int i = 0; i < 8; ++i)
            expected.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
    EXPECT_EQ(hex_string(meter.received_image()), hex_string(expected));
    ASSERT_TRUE(meter.scramble_pair());
    EXPECT_EQ(meter.scramble_pair()->initial, initial);
    EXPECT_EQ(meter.scramble_pair()->step, step);
}

namespace {
// The host sends an image as 64-bit little-endian words, a half-word tail in the upper half of
// its word, four words to a block, the last block filled with zero words.
std::vector<std::uint64_t> words_as_sent(const Bytes& image)
{
    std::vector<std::uint64_t> words;
    std::size_t offset = 0;
    for (; offset + 8 <= image.size(); offset += 8)
        words.push_back(read_le(ByteView(image).subspan(offset, 8)));
    if (offset < image.size())
        words.push_back(read_le(ByteView(image).subspan(offset)) << 32);
    return words;
}
}

TEST_F(MeterTest, ReportsTheNewerVersionOnlyAfterTheWholeImageAndLeavingTheBootloader)
{
    Bytes image(44);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i + 1);
    const std::vector<std::uint64_t> whole = words_as_sent(image);
    std::vector<std::uint64_t> tail_in_lower_half = whole;
    tail_in_lower_half.back() >>= 32;
    std::vector<std::uint64_t> one_byte_off = whole;
    one_byte_off[2] ^= 0x100;

    const struct {
        const char* name;
        std::vector<std::uint64_t> sent;
        bool erased_after = false;
        std::string version;
    } cases[] = {
        {"whole image", whole, false, "3.16"},
        {"whole image, then erased", whole, true, "3.15"},
        {"cut short after the first block", {whole.begin(), whole.begin() + 4}, false, "3.15"},
        {"tail in the wrong half of its word", tail_in_lower_half, false, "3.15"},
        {"another image", one_byte_off, false, "3.15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MeterEmulator m = make(MeterModel::kld_540c);
        m.set_newer_firmware(image, "3.16");
        m.receive(enter_bootloader_msg);
        m.receive(erase_application_msg);
        m.receive(scramble_message(0, 0));
        for (std::size_t i = 0; i < c.sent.size(); i += 4) {
            std::array<std::uint64_t, 4> block{};
            std::copy(c.sent.begin() + static_cast<std::ptrdiff_t>(i),
                c.sent.begin() + static_cast<std::ptrdiff_t>(std::min(i + 4, c.sent.size())), block.begin());
            EXPECT_EQ(m.receive(application_message(block)), ACK);
        }
        if (c.erased_after)
            m.receive(erase_application_msg);
        EXPECT_EQ(m.identity(MeterMode::application).version, Bytes({'3', '.', '1', '5'}))
            << "not while still in the bootloader";

        m.receive(exit_bootloader_msg);
        EXPECT_EQ(m.mode(), MeterMode::application);
        const Bytes version = m.identity(MeterMode::application).version;
        EXPECT_EQ(std::string(version.begin(), version.end()), c.version);
    }
}

TEST_F(MeterTest, UnacknowledgedBootloaderCommandsStillTakeEffect)
{
    meter.update_faults([](MeterFaults& f) { f.no_bootloader_ack = true; });
    meter.receive(enter_bootloader_msg);
    EXPECT_TRUE(meter.receive(scramble_message(0, 0)).empty());
    EXPECT_TRUE(meter.receive(application_message({1, 2, 3, 4})).empty());
    EXPECT_EQ(meter.received_image().size(), 32u);
    EXPECT_TRUE(meter.receive(erase_application_msg).empty());
    EXPECT_TRUE(meter.received_image().empty());
    EXPECT_TRUE(meter.receive(exit_bootloader_msg).empty());
    EXPECT_EQ(meter.mode(), MeterMode::application);
}

TEST_F(MeterTest, VanishCutsTheNextOutputOnce)
{
    meter.update_faults([](MeterFaults& f) { f.vanish_after_bytes = 4; });
    EXPECT_FALSE(meter.take_vanished());
    EXPECT_EQ(hex_string(meter.receive(request_ack_msg)), "aa 55 15 00");
    EXPECT_TRUE(meter.take_vanished());
    EXPECT_FALSE(meter.take_vanished());
    EXPECT_EQ(meter.receive(request_ack_msg), ACK);
}

TEST_F(MeterTest, VanishCountsItsBytesAcrossReplies)
{
    meter.update_faults([](MeterFaults& f) { f.vanish_after_bytes = 8; });
    EXPECT_EQ(meter.receive(request_ack_msg), ACK);
    EXPECT_FALSE(meter.take_vanished());
    EXPECT_EQ(hex_string(meter.receive(request_ack_msg)), "aa 55");
    EXPECT_TRUE(meter.take_vanished());
}
