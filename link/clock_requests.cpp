/*
 * Reads or sets the meter's clock in one exchange: clear the line, write the request, take the
 * reply. A good reply's time is stored in state_ before clock_read or clock_reset is raised, so
 * the flag never precedes it.
 */
#include "link/clock_messages.h"
#include "link/frames.h"
#include "link/link_clock.h"
#include "link/uploadData.h"

namespace {
const char* const CORRUPTED_READ = "KLD-540C returned corrupted data.  Try resetting the clock";
const char* const CORRUPTED_SET = "KLD-540C returned corrupted data.  Try resetting the KLD-540C";
}

// False means only a reply of the wrong length; a corrupted one is reported but still returns
// true.
bool Connect::take_clock_reply(const char* corrupted_text)
{
    const ClockReply reply = check_clock_reply(streamed_.read_clock_reply(port(), *devices_.clock));
    switch (reply.fault) {
    case ClockReplyFault::wrong_length:
        report_not_responding();
        return false;
    case ClockReplyFault::corrupted:
        state_.kld540c_not_responding = true;
        show_error(corrupted_text);
        return true;
    case ClockReplyFault::none:
        break;
    }
    state_.set_returned_time(reply.time);
    return true;
}

void Connect::request_clock_read()
{
    streamed_.clear_line(port());
    port().write_all(request_clock_data);
    // The result is ignored, so clock_read goes up even when no new time was stored.
    take_clock_reply(CORRUPTED_READ);
    state_.clock_read = true;
}

void Connect::request_clock_reset()
{
    const Bytes frame = build_set_clock_frame(devices_.clock->local_now());
    // Bytes left over from before would lengthen the reply.
    streamed_.clear_line(port());
    port().write_all(frame);
    if (take_clock_reply(CORRUPTED_SET))
        state_.clock_reset = true;
}
