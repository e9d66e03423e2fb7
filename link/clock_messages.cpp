/*
 * Builds the frame that sets the meter's clock and judges the clock reply in two stages: its
 * length first, then its envelope, checksum and date together. The frame's checksum goes out high
 * byte first, while the reply's is read low byte first.
 */
#include "link/clock_messages.h"

#include "link/frames.h"

Bytes build_set_clock_frame(const QDateTime& local)
{
    const auto date = encode_meter_date(local);
    Bytes frame = start_msg;
    frame.insert(frame.end(), set_clock_msg.begin(), set_clock_msg.end());
    frame.insert(frame.end(), date.begin(), date.end());
    const std::uint16_t sum = frame_checksum(ByteView(frame).subspan(frame_offset::ID));
    frame.push_back(static_cast<std::uint8_t>(sum / 256));
    frame.push_back(static_cast<std::uint8_t>(sum % 256));
    return frame;
}

ClockReply check_clock_reply(ByteView reply)
{
    ClockReply result;
    // Must come first, since the offsets used below are not checked against the reply's size.
    if (reply.size() != SIZE_OF_CLOCK_ACK_MSG) {
        result.fault = ClockReplyFault::wrong_length;
        return result;
    }
    const bool envelope_ok = reply[frame_offset::START_1] == START_1 && reply[frame_offset::START_2] == START_2
        && reply[frame_offset::ID] == CLOCK_ID;
    const std::uint16_t sum
        = frame_checksum(reply.subspan(frame_offset::ID, clock_reply_offset::CHECKSUM - frame_offset::ID));
    // Decoded before the verdict, so a corrupted reply may still carry a time; look at the fault
    // first.
    result.time = decode_meter_date(reply.subspan(clock_reply_offset::DATE, meter_date::SIZE));
    // A reply that passes its checks but names no real date is as useless as a corrupted one.
    if (!envelope_ok || sum != received_checksum(reply) || !result.time.is_valid())
        result.fault = ClockReplyFault::corrupted;
    return result;
}
