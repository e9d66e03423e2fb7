#include "link/frames.h"
#include "link/model_info.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

TEST(FixedRequests, AreSentAsStored)
{
    struct Case {
        const Bytes& request;
        const char* bytes;
    };
    const Case cases[] = {
        {request_ack_msg, "aa 55 15 00 00 15"},
        {request_ack_563c_msg, "aa 55 25 00 00 25"},
        {request_info_msg, "aa 55 1a 00 00 1a"},
        {request_bulk_data, "aa 55 19 00 00 19"},
        {request_single_pt_data, "aa 55 18 01 01 00 1a"},
        {request_clock_data, "aa 55 17 00 00 17"},
        {enter_bootloader_msg, "aa 55 1b 00 00 1b"},
        {erase_application_msg, "aa 55 1c 00 00 1c"},
        {exit_bootloader_msg, "aa 55 1f 00 00 1f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hex_string(c.request), c.bytes);
}

TEST(BuildFrame, PutsTheChecksumInTheRequestedOrder)
{
    const Bytes payload(9, 0x20);
    EXPECT_EQ(hex_string(build_frame(WRITE_DISPLAY_ID, payload, ChecksumOrder::low_first)),
        "aa 55 20 09 20 20 20 20 20 20 20 20 20 49 01");
    EXPECT_EQ(hex_string(build_frame(WRITE_DISPLAY_ID, payload, ChecksumOrder::high_first)),
        "aa 55 20 09 20 20 20 20 20 20 20 20 20 01 49");
    // The single-point request is the same frame built from its parts.
    EXPECT_EQ(build_frame(SINGLE_POINT_ID, Bytes{1}, ChecksumOrder::high_first), request_single_pt_data);
}

TEST(FramedReply, TestsRunChecksumFirstThenStartBytesThenId)
{
    struct Case {
        const char* what;
        Bytes reply;
        std::uint8_t expected_id;
        ReplyFault fault;
    };
    const Case cases[] = {
        {"good acknowledgement", {0xAA, 0x55, 0x15, 0x00, 0x15, 0x00}, REQ_ACK_ID, ReplyFault::none},
        {"length byte is only summed", {0xAA, 0x55, 0x15, 0x07, 0x1C, 0x00}, REQ_ACK_ID, ReplyFault::none},
        {"silence passes the checksum, fails the start bytes", Bytes(6, 0), REQ_ACK_ID, ReplyFault::start_bytes},
        {"wrong checksum", {0xAA, 0x55, 0x15, 0x00, 0x16, 0x00}, REQ_ACK_ID, ReplyFault::checksum},
        {"shifted by a stray byte", {0x00, 0xAA, 0x55, 0x15, 0x00, 0x15}, REQ_ACK_ID, ReplyFault::checksum},
        {"other ID", {0xAA, 0x55, 0x16, 0x00, 0x16, 0x00}, REQ_ACK_ID, ReplyFault::message_id},
    };
    for (const Case& c : cases)
        EXPECT_EQ(check_framed_reply(c.reply, c.expected_id).fault, c.fault) << c.what;
}

TEST(FramedReply, AReplyTooShortForItsFieldsFailsWithoutReadingPastItsEnd)
{
    const Bytes ack{0xAA, 0x55, 0x15, 0x00, 0x15, 0x00};
    // Shorter than the start bytes, the ID and one checksum byte.
    for (std::size_t size = 0; size < 4; ++size) {
        SCOPED_TRACE(std::to_string(size) + " bytes");
        const Bytes reply(ack.begin(), ack.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_NE(check_framed_reply(reply, REQ_ACK_ID).fault, ReplyFault::none);
        const HandshakeReply handshake = check_handshake_reply(reply, REQ_ACK_ID);
        EXPECT_FALSE(handshake.id_matches && handshake.envelope_ok);

        const ReplyCheck silence = check_framed_reply(Bytes(size, 0), REQ_ACK_ID);
        EXPECT_EQ(silence.fault, ReplyFault::start_bytes);
        EXPECT_EQ(silence.received_checksum, 0);
        EXPECT_FALSE(check_handshake_reply(Bytes(size, 0), REQ_ACK_ID).id_matches);
    }
    EXPECT_EQ(received_checksum(Bytes{0x34, 0x12}), 0x1234);
    EXPECT_EQ(received_checksum(Bytes{0x12}), 0);
}

TEST(FrameStart, AfterTheTailOfAnEarlierFrameAndAnywhere)
{
    struct Case {
        const char* name;
        Bytes bytes;
        std::size_t start;
        bool holds_one;
    };
    const Case cases[] = {
        {"a whole frame", {0xAA, 0x55, 0x15, 0x00, 0x15, 0x00}, 0, true},
        {"nothing", {}, 0, false},
        {"three bytes of a tail", {0x00, 0x15, 0x00, 0xAA, 0x55, 0x15}, 3, true},
        {"a first start byte last", {0x15, 0x00, 0x00, 0x00, 0x00, 0xAA}, 5, true},
        {"a start byte not followed by the second", {0x00, 0xAA, 0x00, 0xAA, 0x55, 0x15}, 3, true},
        {"no start bytes", {0x00, 0x15, 0x00, 0x00, 0x00, 0x00}, 0, false},
        {"a line of text", {'T', '=', '2', '1', '.', '5', '\r', '\n'}, 0, false},
        {"a first start byte alone, then another byte", {0xAA, 0x00}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frame_start_after_a_tail(c.bytes), c.start);
        EXPECT_EQ(holds_frame_start(c.bytes), c.holds_one);
    }
}

TEST(HandshakeReply, IdAndEnvelopeAreJudgedApart)
{
    struct Case {
        Bytes reply;
        std::uint8_t id;
        bool id_matches;
        bool envelope_ok;
    };
    const Case cases[] = {
        {{0xAA, 0x55, 0x15, 0x00, 0x15, 0x00}, REQ_ACK_ID, true, true},
        {{0xAA, 0x55, 0x15, 0x07, 0x15, 0x00}, REQ_ACK_ID, true, true},    // length byte plays no part
        {{0xAA, 0x55, 0x15, 0x00, 0x16, 0x00}, REQ_ACK_ID, true, false},   // wrong checksum
        {{0xAB, 0x55, 0x15, 0x00, 0x15, 0x00}, REQ_ACK_ID, true, false},   // wrong start byte
        {{0xAA, 0x55, 0x25, 0x00, 0x25, 0x00}, REQ_ACK_ID, false, false},  // the KLD-563C
        {{0xAA, 0x55, 0x25, 0x00, 0x25, 0x00}, REQ_ACK_563C_ID, true, true},
        {Bytes(6, 0), REQ_ACK_ID, false, false},  // silence
    };
    for (const Case& c : cases) {
        const HandshakeReply h = check_handshake_reply(c.reply, c.id);
        EXPECT_EQ(h.id_matches, c.id_matches) << hex_string(c.reply);
        if (h.id_matches) {
            EXPECT_EQ(h.envelope_ok, c.envelope_ok) << hex_string(c.reply);
        }
    }
}

TEST(ModelField, EndsAtTheFirstZeroOrFillsTheField)
{
    const Bytes full{'K', 'L', 'D', '-', '5', '4', '0', 'C', '-', 'X', 'Y', 'Z'};
    EXPECT_EQ(decode_text_field(full), QString("KLD-540C-XYZ"));
    const Bytes padded{'3', '.', '1', '6', 0, 'j', 'u', 'n', 'k', 0, 0, 0};
    EXPECT_EQ(decode_text_field(padded), QString("3.16"));
    EXPECT_EQ(decode_text_field(Bytes{0, 'K', 'L', 'D', 0, 0, 0, 0, 0, 0, 0, 0}), QString());
    EXPECT_THROW(decode_text_field(Bytes{'K', 0xFF, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0, 0}), std::runtime_error);
    EXPECT_EQ(
        decode_text_field(Bytes{'5', '4', '0', 0xE2, 0x82, 0xAC, 0, 0, 0, 0, 0, 0}), QString::fromUtf8("540\u20ac"));
    // A sequence cut off by the field's end or by its zero is no text either.
    EXPECT_THROW(
        decode_text_field(Bytes{'K', 'L', 'D', '-', '5', '4', '0', 'C', 0xE2, 0x82, 0, 0}), std::runtime_error);
    EXPECT_THROW(
        decode_text_field(Bytes{'K', 'L', 'D', '-', '5', '4', '0', 'C', '-', 'X', 0xE2, 0x82}), std::runtime_error);
}

}
