#include "link/handshake.h"

#include "link/download_tail.h"
#include "link/trace.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {
// The KLD-540C's and the KLD-563C's.
constexpr int HANDSHAKE_REQUESTS = 2;

void trace_failed(ByteView reply)
{
    char text[128];
    std::snprintf(text, sizeof text,
        "Handshake failed: got %02x %02x %02x, tested checksum 0x%04x, received checksum 0x%04x", reply[0], reply[1],
        reply[2], reply[frame_offset::ID], received_checksum(reply));
    trace_line(link_trace, text);
}
}

void Handshake::start_attempt()
{
    heard_ = false;
    answered_neither_ = false;
    replies_without_frame_ = 0;
}

HandshakeReply Handshake::ask(SerialPort& port, ByteView request, std::uint8_t expected_id)
{
    const Bytes reply = read_reply(port, request);
    const HandshakeReply judged = check_handshake_reply(reply, expected_id);
    if (!judged.id_matches || !judged.envelope_ok)
        trace_failed(reply);
    return judged;
}

bool Handshake::answered_only_with_bytes_no_meter_sends() const { return replies_without_frame_ == HANDSHAKE_REQUESTS; }

// The first exchange on a port may find the tail of a frame the meter was still sending when the
// line was cleared, such as the acknowledgement of the last block of an upgrade that was
// interrupted: the reply then starts at the start bytes further on, and its rest is read.
Bytes Handshake::read_reply(SerialPort& port, ByteView request)
{
    streamed_.clear_line(port);
    port.write_all(request);
    Bytes reply(SIZE_OF_REQ_ACK_MSG, 0);
    Bytes received = read_reply_behind_download_tail(port);
    const std::size_t reply_start = frame_start_after_a_tail(received);
    if (reply_start > 0) {
        received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(reply_start));
        const Bytes rest = port.read_continued(reply_start);
        received.insert(received.end(), rest.begin(), rest.end());
    }
    heard_ = heard_ || !received.empty();
    if (!received.empty() && !holds_frame_start(received))
        ++replies_without_frame_;
    std::copy(received.begin(), received.end(), reply.begin());
    trace_line(link_trace, "Handshake reply: " + hex_list(reply));
    return reply;
}

Bytes Handshake::read_reply_behind_download_tail(SerialPort& port)
{
    const ReplyBehindTail behind
        = reply_behind_download_tail(port, streamed_.read_reply(port, SIZE_OF_REQ_ACK_MSG), SIZE_OF_REQ_ACK_MSG);
    if (behind.records_passed_over > 0)
        trace_line(link_trace,
            "Passed over " + std::to_string(behind.records_passed_over)
                + " record(s) of a download that was cut short; the meter keeps them");
    return behind.reply;
}
