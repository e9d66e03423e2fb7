#include "link/streamed_record_filter.h"

#include "link/clock_messages.h"
#include "link/frames.h"
#include "link/silence_bound.h"
#include "link/trace.h"

#include <string>
#include <vector>

namespace {
// More streamed records than this ahead of one reply means the meter is not answering it.
constexpr int MOST_RECORDS_AHEAD_OF_A_REPLY = 4;

ByteView first_record(ByteView bytes) { return bytes.first(std::min(bytes.size(), SIZE_OF_DATA_POINT)); }
}

void StreamedRecordFilter::clear_line(SerialPort& port)
{
    Bytes waiting = port.take_input();
    std::vector<Measurement> streamed;
    std::size_t at = 0;
    while (at < waiting.size()) {
        // A record cut off by the take: the rest of it is on its way.
        if (waiting.size() - at < SIZE_OF_DATA_POINT) {
            if (!starts_like_streamed_record(ByteView(waiting).subspan(at)))
                break;
            const Bytes rest = port.read_continued(SIZE_OF_DATA_POINT - (waiting.size() - at));
            waiting.insert(waiting.end(), rest.begin(), rest.end());
            if (waiting.size() - at < SIZE_OF_DATA_POINT)
                break;
        }
        if (const auto measurement = streamed_record(ByteView(waiting).subspan(at, SIZE_OF_DATA_POINT))) {
            streamed.push_back(*measurement);
            at += SIZE_OF_DATA_POINT;
        } else {
            // Not a record here: look for one starting further on.
            ++at;
        }
    }
    hand_over(streamed);
}

Bytes StreamedRecordFilter::read_reply(SerialPort& port, std::size_t size)
{
    Bytes reply = port.read(size);
    std::vector<Measurement> streamed;
    while (streamed.size() < MOST_RECORDS_AHEAD_OF_A_REPLY && starts_like_streamed_record(reply)) {
        if (reply.size() < SIZE_OF_DATA_POINT) {
            const Bytes rest = port.read_continued(SIZE_OF_DATA_POINT - reply.size());
            reply.insert(reply.end(), rest.begin(), rest.end());
        }
        const auto measurement = streamed_record(first_record(reply));
        if (!measurement)
            break;
        streamed.push_back(*measurement);
        reply.erase(reply.begin(), reply.begin() + SIZE_OF_DATA_POINT);
        if (reply.size() < size) {
            const Bytes rest = port.read(size - reply.size());
            reply.insert(reply.end(), rest.begin(), rest.end());
        }
    }
    hand_over(streamed);
    // A spoilt record ahead of the reply may have been read past it; the reply fails its tests.
    if (reply.size() > size)
        reply.resize(size);
    return reply;
}

Bytes StreamedRecordFilter::read_clock_reply(SerialPort& port, const LinkClock& clock)
{
    Bytes reply = read_reply(port, SIZE_OF_CLOCK_ACK_MSG);
    if (reply.size() < SIZE_OF_CLOCK_ACK_MSG)
        return reply;
    // What follows within the inter-byte time-out is either a streamed record or the rest of a
    // reply that is too long.
    std::vector<Measurement> streamed;
    for (;;) {
        Bytes after = port.read_continued(SIZE_OF_DATA_POINT);
        if (after.empty())
            break;
        if (const auto measurement = streamed_record(after)) {
            streamed.push_back(*measurement);
            continue;
        }
        reply.insert(reply.end(), after.begin(), after.end());
        const Bytes rest = read_until_silence(port, clock, CLOCK_REPLY_BOUND);
        reply.insert(reply.end(), rest.begin(), rest.end());
        break;
    }
    hand_over(streamed);
    return reply;
}

Bytes StreamedRecordFilter::take_out_leading(const Bytes& collected)
{
    std::vector<Measurement> streamed;
    std::size_t at = 0;
    while (const auto measurement = streamed_record(first_record(ByteView(collected).subspan(at)))) {
        streamed.push_back(*measurement);
        at += SIZE_OF_DATA_POINT;
    }
    hand_over(streamed);
    return Bytes(collected.begin() + static_cast<std::ptrdiff_t>(at), collected.end());
}

void StreamedRecordFilter::hand_over(const std::vector<Measurement>& streamed)
{
    if (streamed.empty())
        return;
    if (state_.acquire_single_data_points_flag) {
        state_.publish_batch(streamed);
        return;
    }
    trace_line(link_trace,
        "Dropped " + std::to_string(streamed.size())
            + " measurement(s) the meter sent by itself; it keeps them for the next download");
}
