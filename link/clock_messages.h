#pragma once
// The meter clock's set-clock frame and the clock reply shared by the read and the set.

#include "bytes.h"
#include "meter_time.h"

#include <QDateTime>

// Clock reply: AA 55 16, length, meter date layout in bytes 4 to 10, checksum low byte first.
namespace clock_reply_offset {
inline constexpr std::size_t DATE = 4;
inline constexpr std::size_t CHECKSUM = 11;
}

// AA 55 16 07, the seven date bytes of `local`, checksum high byte first.
Bytes build_set_clock_frame(const QDateTime& local);

enum class ClockReplyFault { none, wrong_length, corrupted };

struct ClockReply {
    ClockReplyFault fault = ClockReplyFault::none;
    DateTime time;
};

// A reply must be exactly SIZE_OF_CLOCK_ACK_MSG bytes, carry AA 55 and CLOCK_ID, match its
// checksum and hold a real date and time.
ClockReply check_clock_reply(ByteView reply);
