#pragma once
// The handshake requests of one connection attempt, and what their replies told of the device on
// the port: whether anything answered, and whether its bytes were any a meter sends.

#include "link/bytes.h"
#include "link/frames.h"
#include "link/serial_port.h"
#include "link/streamed_record_filter.h"

#include <cstdint>

class Handshake {
public:
    explicit Handshake(StreamedRecordFilter& streamed) : streamed_(streamed) {}

    // A new attempt: nothing heard yet.
    void start_attempt();
    // Clears the line, sends `request` and judges its reply by `expected_id`; a reply that fails
    // is traced.
    HandshakeReply ask(SerialPort& port, ByteView request, std::uint8_t expected_id);
    // Neither the KLD-540C's nor the KLD-563C's ID came back.
    void mark_answered_neither() { answered_neither_ = true; }

    bool answered_neither() const { return answered_neither_; }
    // Whether any request got a byte back.
    bool heard() const { return heard_; }
    // Both requests were answered with bytes that no meter sends, not even out of step.
    bool answered_only_with_bytes_no_meter_sends() const;

private:
    Bytes read_reply(SerialPort& port, ByteView request);
    Bytes read_reply_behind_download_tail(SerialPort& port);

    StreamedRecordFilter& streamed_;
    bool heard_ = false;
    bool answered_neither_ = false;
    // Replies that held bytes but no frame start.
    int replies_without_frame_ = 0;
};
