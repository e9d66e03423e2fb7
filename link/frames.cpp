#include "link/frames.h"

#include <optional>

namespace {
// The checksum bytes that close every frame.
constexpr std::size_t CHECKSUM_SIZE = 2;

// A reply too short to hold a byte is judged as though that byte were zero, as the framed
// exchange pads a short read: it can then fail its tests but never be read past its end.
std::uint8_t byte_or_zero(ByteView reply, std::size_t index) { return index < reply.size() ? reply[index] : 0; }

// Where the first start bytes lie at `from` or after (or a first start byte in the last place).
std::optional<std::size_t> frame_start_from(ByteView bytes, std::size_t from)
{
    for (std::size_t at = from; at < bytes.size(); ++at)
        if (bytes[at] == START_1 && (at + 1 == bytes.size() || bytes[at + 1] == START_2))
            return at;
    return std::nullopt;
}

// ID, length and payload: what lies between the start bytes and the checksum.
ByteView checksummed_part(ByteView reply)
{
    if (reply.size() < frame_offset::ID + CHECKSUM_SIZE)
        return {};
    return reply.subspan(frame_offset::ID, reply.size() - frame_offset::ID - CHECKSUM_SIZE);
}
}

std::uint16_t frame_checksum(ByteView id_length_payload)
{
    unsigned sum = 0;
    for (std::uint8_t byte : id_length_payload)
        sum += byte;
    return static_cast<std::uint16_t>(sum & 0xFFFF);
}

Bytes build_frame(std::uint8_t id, ByteView payload, ChecksumOrder order)
{
    Bytes frame;
    frame.reserve(payload.size() + FRAME_OVERHEAD);
    frame.push_back(START_1);
    frame.push_back(START_2);
    frame.push_back(id);
    frame.push_back(static_cast<std::uint8_t>(payload.size()));
    frame.insert(frame.end(), payload.begin(), payload.end());
    const std::uint16_t sum = frame_checksum(ByteView(frame).subspan(frame_offset::ID));
    const auto high = static_cast<std::uint8_t>(sum >> 8);
    const auto low = static_cast<std::uint8_t>(sum & 0xFF);
    if (order == ChecksumOrder::high_first)
        frame.insert(frame.end(), {high, low});
    else
        frame.insert(frame.end(), {low, high});
    return frame;
}

std::uint16_t received_checksum(ByteView reply)
{
    if (reply.size() < CHECKSUM_SIZE)
        return 0;
    const ByteView checksum = reply.last(CHECKSUM_SIZE);
    return static_cast<std::uint16_t>(checksum[0] + 256 * checksum[1]);
}

ReplyCheck check_framed_reply(ByteView reply, std::uint8_t expected_id)
{
    ReplyCheck check;
    check.computed_checksum = frame_checksum(checksummed_part(reply));
    check.received_checksum = received_checksum(reply);
    if (check.computed_checksum != check.received_checksum)
        check.fault = ReplyFault::checksum;
    else if (byte_or_zero(reply, frame_offset::START_1) != START_1
        || byte_or_zero(reply, frame_offset::START_2) != START_2)
        check.fault = ReplyFault::start_bytes;
    else if (byte_or_zero(reply, frame_offset::ID) != expected_id)
        check.fault = ReplyFault::message_id;
    return check;
}

HandshakeReply check_handshake_reply(ByteView reply, std::uint8_t expected_id)
{
    HandshakeReply result;
    const std::uint8_t id = byte_or_zero(reply, frame_offset::ID);
    result.id_matches = id == expected_id;
    result.received_checksum = received_checksum(reply);
    result.envelope_ok = byte_or_zero(reply, frame_offset::START_1) == START_1
        && byte_or_zero(reply, frame_offset::START_2) == START_2 && result.received_checksum == id;
    return result;
}

std::size_t frame_start_after_a_tail(ByteView bytes)
{
    if (bytes.empty() || bytes[0] == START_1)
        return 0;
    return frame_start_from(bytes, 1).value_or(0);
}

bool holds_frame_start(ByteView bytes) { return frame_start_from(bytes, 0).has_value(); }
