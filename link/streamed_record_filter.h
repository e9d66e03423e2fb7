#pragma once
// Measurements a streaming meter sends by itself, taken out of the line so that every request's
// reply is judged on its own bytes, and so that none of them is published twice or lost while
// "Auto Connect" is ticked. The meter keeps sending them while "Auto Connect" is unticked, since
// nothing tells it to stop: they may wait in the port or come ahead of a reply.

#include "link/bytes.h"
#include "link/data_point.h"
#include "link/link_state.h"
#include "link/serial_port.h"

#include <vector>

class LinkClock;

class StreamedRecordFilter {
public:
    explicit StreamedRecordFilter(LinkState& state) : state_(state) {}

    // Before each request: whole streamed records among what waits are kept, the rest thrown away.
    void clear_line(SerialPort& port);
    // Reads a reply of `size` bytes; streamed records that come ahead of it are taken out.
    Bytes read_reply(SerialPort& port, std::size_t size);
    // The clock reply's end is found by what follows it rather than by 3 s of silence, which a
    // meter that streams faster may never leave: nothing within the inter-byte time-out, or a
    // streamed record, which is taken out. Other bytes make the reply too long; they are read
    // until silence as part of it.
    Bytes read_clock_reply(SerialPort& port, const LinkClock& clock);
    // Streamed records ahead of a download's records are taken out and the rest returned.
    Bytes take_out_leading(const Bytes& collected);

private:
    // Published while "Auto Connect" is ticked and dropped otherwise: the meter keeps them, and
    // the next download brings them.
    void hand_over(const std::vector<Measurement>& streamed);

    LinkState& state_;
};
