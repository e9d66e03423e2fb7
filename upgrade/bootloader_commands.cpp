// The bootloader's commands: into and out of it, the erase, the display and the scramble pair.
// None but the entry acts on the meter's reply; a missing acknowledgement is counted so that the
// end of the upgrade can say the meter did not confirm it.

#include "upgrade/bootloader_frames.h"
#include "upgrade/firmware_upgrade.h"
#include "link/frames.h"
#include "link/link_clock.h"
#include "link/trace.h"

#include <stdexcept>
#include <string>

namespace {
// The bootloader needs these to start and to draw its text before it answers.
constexpr LinkClock::Duration BOOTLOADER_START{2000};
constexpr LinkClock::Duration DISPLAY_SETTLE{1000};
// A transfer in which nothing has been acknowledged for this long has lost the meter.
constexpr LinkClock::Duration TRANSFER_SILENCE_LIMIT{10000};

// Display texts: six large characters, three small.
constexpr const char* BOOTLOADER_TEXT = "KlD bL";
constexpr const char* ERASE_TEXT = "ErASE ";
constexpr const char* NO_SMALL_TEXT = "   ";
}

bool FirmwareUpgrade::exchange_acknowledged(ByteView frame)
{
    const bool acknowledged = link_.send_and_receive_message(frame, SIZE_OF_REQ_ACK_MSG, REQ_ACK_ID).has_value();
    // During the transfer, a meter that has stopped answering ends it: every block would
    // otherwise wait out its read time-out, for hours.
    if (last_acknowledgement_) {
        const LinkClock::Duration now = devices_.clock->elapsed();
        if (acknowledged)
            last_acknowledgement_ = now;
        else if (now - *last_acknowledgement_ >= TRANSFER_SILENCE_LIMIT)
            throw std::runtime_error(
                "the meter acknowledged nothing for " + std::to_string(TRANSFER_SILENCE_LIMIT.count() / 1000) + " s");
    }
    return acknowledged;
}

void FirmwareUpgrade::exchange_bootloader_command(ByteView frame)
{
    if (!exchange_acknowledged(frame))
        ++unacknowledged_commands_;
}

Outcome FirmwareUpgrade::enter_bootloader()
{
    link_.send_and_receive_message(enter_bootloader_msg, 0, ENTER_BOOTLOADER_ID);
    devices_.clock->sleep_for(BOOTLOADER_START);
    write_display_data(BOOTLOADER_TEXT, NO_SMALL_TEXT);
    devices_.clock->sleep_for(DISPLAY_SETTLE);
    return link_.request_model_info();
}

void FirmwareUpgrade::erase_application()
{
    write_display_data(ERASE_TEXT, NO_SMALL_TEXT);
    exchange_bootloader_command(erase_application_msg);
    trace_line(upgrade_trace, "erase completed");
}

void FirmwareUpgrade::write_display_data(std::string_view large_digits, std::string_view small_digits)
{
    exchange_bootloader_command(build_display_frame(large_digits, small_digits));
}

void FirmwareUpgrade::update_scramble_values() { exchange_bootloader_command(build_scramble_frame()); }

void FirmwareUpgrade::exit_bootloader()
{
    exchange_bootloader_command(exit_bootloader_msg);
    trace_line(upgrade_trace, "exited bootloader");
}
