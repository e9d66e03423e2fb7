#pragma once
// The meter clock's set-clock frame and the clock reply shared by the read and the set.

#include "link/bytes.h"
#include "link/frames.h"
#include "link/meter_time.h"
#include "link/silence_bound.h"

#include <QDateTime>

// Clock reply: AA 55 16, length, meter date layout in bytes 4 to 10, checksum low byte first.
namespace clock_reply_offset {
inline constexpr std::size_t DATE = 4;
inline constexpr std::size_t CHECKSUM = 11;
}

// A meter that is streaming may send measurements while it answers: the largest collection a
// clock request can use is its reply and a few streamed records.
inline constexpr std::size_t STREAMED_RECORDS_WITH_CLOCK_REPLY = 3;
inline constexpr SilenceBound CLOCK_REPLY_BOUND
    = silence_bound_for(SIZE_OF_CLOCK_ACK_MSG + STREAMED_RECORDS_WITH_CLOCK_REPLY * SIZE_OF_DATA_POINT);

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
