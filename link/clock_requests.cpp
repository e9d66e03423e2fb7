#include "uploadData.h"

#include "clock_messages.h"
#include "frames.h"
#include "link_clock.h"

namespace {
const char* const CORRUPTED_READ = "KLD-540C returned corrupted data.  Try resetting the clock";
const char* const CORRUPTED_SET = "KLD-540C returned corrupted data.  Try resetting the KLD-540C";
}

void Connect::request_clock_read()
{
    port().write_all(request_clock_data);
    const ClockReply reply = check_clock_reply(read_until_silence());
    switch (reply.fault) {
    case ClockReplyFault::wrong_length:
        report_not_responding();
        break;
    case ClockReplyFault::corrupted:
        kld540c_not_responding = true;
        show_error(CORRUPTED_READ);
        break;
    case ClockReplyFault::none: {
        std::lock_guard lock(link_state_lock);
        returned_time = reply.time;
        break;
    }
    }
    clock_read = true;
}

void Connect::request_clock_reset()
{
    const Bytes frame = build_set_clock_frame(devices_.clock->local_now());
    // Bytes left over from before would lengthen the reply.
    port().discard_input();
    port().write_all(frame);
    const ClockReply reply = check_clock_reply(read_until_silence());
    switch (reply.fault) {
    case ClockReplyFault::wrong_length:
        report_not_responding();
        return;
    case ClockReplyFault::corrupted:
        kld540c_not_responding = true;
        show_error(CORRUPTED_SET);
        break;
    case ClockReplyFault::none: {
        std::lock_guard lock(link_state_lock);
        returned_time = reply.time;
        break;
    }
    }
    clock_reset = true;
}
