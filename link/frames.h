#pragma once
// The meter's frame: AA 55, message ID, payload length, payload, 16-bit checksum over ID, length
// and payload. The checksum's byte order is fixed per message (see ChecksumOrder below).

#include "link/bytes.h"

#include <cstddef>
#include <cstdint>

// Frame layout.
inline constexpr std::uint8_t START_1 = 0xAA;
inline constexpr std::uint8_t START_2 = 0x55;
namespace frame_offset {
inline constexpr std::size_t START_1 = 0;
inline constexpr std::size_t START_2 = 1;
inline constexpr std::size_t ID = 2;
inline constexpr std::size_t LENGTH = 3;
inline constexpr std::size_t PAYLOAD = 4;
}
// Start bytes, ID, length and two checksum bytes around the payload.
inline constexpr std::size_t FRAME_OVERHEAD = 6;

// Reply sizes.
inline constexpr std::size_t SIZE_OF_REQ_ACK_MSG = 6;
inline constexpr std::size_t SIZE_OF_REQ_MODEL_MSG = 30;
inline constexpr std::size_t SIZE_OF_CLOCK_ACK_MSG = 13;
inline constexpr std::size_t SIZE_OF_DATA_POINT = 24;

// Message IDs.
inline constexpr std::uint8_t REQ_ACK_ID = 21;       // KLD-540C handshake, and every bootloader acknowledgement
inline constexpr std::uint8_t REQ_ACK_563C_ID = 37;  // KLD-563C handshake
inline constexpr std::uint8_t CLOCK_ID = 22;         // set-clock request and every clock reply
inline constexpr std::uint8_t CLOCK_READ_ID = 23;
inline constexpr std::uint8_t SINGLE_POINT_ID = 24;
inline constexpr std::uint8_t BULK_DATA_ID = 25;
inline constexpr std::uint8_t MODEL_INFO_ID = 26;
inline constexpr std::uint8_t ENTER_BOOTLOADER_ID = 27;
inline constexpr std::uint8_t ERASE_APPLICATION_ID = 28;
inline constexpr std::uint8_t WRITE_APPLICATION_ID = 29;
inline constexpr std::uint8_t EXIT_BOOTLOADER_ID = 31;
inline constexpr std::uint8_t WRITE_DISPLAY_ID = 32;
inline constexpr std::uint8_t SCRAMBLE_DATA_ID = 35;

// Fixed requests, sent as stored (checksum high byte first; every sum is below 256).
inline const Bytes request_ack_msg{0xAA, 0x55, 0x15, 0x00, 0x00, 0x15};
inline const Bytes request_ack_563c_msg{0xAA, 0x55, 0x25, 0x00, 0x00, 0x25};
inline const Bytes request_info_msg{0xAA, 0x55, 0x1A, 0x00, 0x00, 0x1A};
inline const Bytes request_bulk_data{0xAA, 0x55, 0x19, 0x00, 0x00, 0x19};
inline const Bytes request_single_pt_data{0xAA, 0x55, 0x18, 0x01, 0x01, 0x00, 0x1A};
inline const Bytes request_clock_data{0xAA, 0x55, 0x17, 0x00, 0x00, 0x17};
inline const Bytes enter_bootloader_msg{0xAA, 0x55, 0x1B, 0x00, 0x00, 0x1B};
inline const Bytes erase_application_msg{0xAA, 0x55, 0x1C, 0x00, 0x00, 0x1C};
inline const Bytes exit_bootloader_msg{0xAA, 0x55, 0x1F, 0x00, 0x00, 0x1F};
// Heads of the variable requests.
inline const Bytes start_msg{0xAA, 0x55};
inline const Bytes set_clock_msg{CLOCK_ID, 7};

enum class ChecksumOrder { high_first, low_first };

// Sum of ID, length and payload bytes, modulo 65536.
std::uint16_t frame_checksum(ByteView id_length_payload);

// A whole frame with the given ID and payload, its checksum in the given order.
Bytes build_frame(std::uint8_t id, ByteView payload, ChecksumOrder order);

// The checksum a reply carries in its last two bytes, low byte first; 0 for a reply shorter than two.
std::uint16_t received_checksum(ByteView reply);

// Tests of a reply read by the framed exchange, in the order they are made.
enum class ReplyFault { none, checksum, start_bytes, message_id };

struct ReplyCheck {
    ReplyFault fault = ReplyFault::none;
    std::uint16_t computed_checksum = 0;
    std::uint16_t received_checksum = 0;
};

// A reply of any length may be checked; one too short to be a frame fails a test.
ReplyCheck check_framed_reply(ByteView reply, std::uint8_t expected_id);

// A six-byte handshake reply: the ID decides which meter answered; the envelope (start bytes and
// a checksum equal to the ID, low byte first) decides whether it answered cleanly.
struct HandshakeReply {
    bool id_matches = false;
    bool envelope_ok = false;
    std::uint16_t received_checksum = 0;
};

HandshakeReply check_handshake_reply(ByteView reply, std::uint8_t expected_id);

// Where a frame starts in `bytes` that do not start with one: the first start bytes further on
// (or a first start byte in the last place); 0 when they start with a frame or hold none. The tail
// of a frame still on its way when the line was cleared can come ahead of a reply.
std::size_t frame_start_after_a_tail(ByteView bytes);

// Whether `bytes` hold the start of a frame anywhere: the two start bytes, or the first of them in
// the last place. Whatever the meter sends, replies, records or the tail of either, holds one.
bool holds_frame_start(ByteView bytes);
