#include "link/frames.h"
#include "link/link_clock.h"
#include "link/trace.h"
#include "link/uploadData.h"

#include <algorithm>
#include <cstdio>
#include <string>

SerialPort& Connect::port()
{
    if (!ser)
        throw SerialError("No serial port is open: plug in the meter's adapter and wait for the link to connect.");
    return *ser;
}

std::optional<Bytes> Connect::send_and_receive_message(
    ByteView message_to_send, std::size_t bytes_expected, std::uint8_t message_id_expected)
{
    const auto on_the_line = state_.exchange_on_the_line();
    streamed_.clear_line(port());
    port().write_all(message_to_send);
    if (bytes_expected == 0)
        return std::nullopt;

    // A short reply leaves the tail zero.
    Bytes buffer(bytes_expected, 0);
    const Bytes received = streamed_.read_reply(port(), bytes_expected);
    std::copy(received.begin(), received.end(), buffer.begin());

    const ReplyCheck check = check_framed_reply(buffer, message_id_expected);
    state_.kld540c_mismatch = false;
    switch (check.fault) {
    case ReplyFault::none:
        return buffer;
    case ReplyFault::checksum:
        trace_line(link_trace, "msg_checksum: " + std::to_string(check.received_checksum));
        trace_line(link_trace, "checksum: " + std::to_string(check.computed_checksum));
        break;
    case ReplyFault::start_bytes:
        trace_line(link_trace, "Start bytes test failed: want aa 55, got " + hex_string(ByteView(buffer).first(2)));
        break;
    case ReplyFault::message_id: {
        char text[64];
        std::snprintf(text, sizeof text, "Message ID test failed: want 0x%02x, got 0x%02x", message_id_expected,
            buffer[frame_offset::ID]);
        trace_line(link_trace, text);
        break;
    }
    }
    state_.kld540c_mismatch = true;
    identity_doubtful_ = true;
    return std::nullopt;
}

Bytes Connect::read_until_silence(const SilenceBound& bound, std::atomic<int>* records_read)
{
    return ::read_until_silence(port(), *devices_.clock, bound, records_read);
}

Bytes read_until_silence(
    SerialPort& port, const LinkClock& clock, const SilenceBound& bound, std::atomic<int>* records_read)
{
    const LinkClock::Duration start = clock.elapsed();
    Bytes received;
    while (received.size() < bound.max_bytes) {
        const Bytes byte = port.read(1);
        if (byte.empty())
            return received;
        // A byte that came after the time bound belongs to what is thrown away.
        if (clock.elapsed() - start > bound.max_time)
            break;
        received.push_back(byte.front());
        if (records_read && received.size() % SIZE_OF_DATA_POINT == 0)
            *records_read = static_cast<int>(received.size() / SIZE_OF_DATA_POINT);
    }
    char text[160];
    std::snprintf(text, sizeof text,
        "Stopped reading after %zu bytes in %lld ms, the most this request can use; what follows is discarded",
        received.size(), static_cast<long long>((clock.elapsed() - start).count()));
    trace_line(link_trace, text);
    port.discard_input();
    return received;
}
