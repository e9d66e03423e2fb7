/*
 * Checks the frame that sets the meter's clock byte for byte, and the verdict on replies that
 * carry a clock time. Expected set frames are written out as hex, while replies come from
 * clock_reply with a matching checksum and are then damaged in one way each, so an expected fault
 * has a single cause. Set frames end with the high checksum byte first, replies with the low one.
 */
#include "link/clock_messages.h"
#include "link/frames.h"

#include <gtest/gtest.h>

namespace {

QDateTime local(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

TEST(SetClockFrame, CarriesTheDateAndAHighFirstChecksum)
{
    // After ID 16 and length 07 come second, minute, hour, day, weekday, month and year less 2000,
    // so 1e 05 0e is 14:05:30. The sum from the ID on is 120, sent as 00 78.
    EXPECT_EQ(
        hex_string(build_set_clock_frame(local(2024, 3, 9, 14, 5, 30))), "aa 55 16 07 1e 05 0e 09 06 03 18 00 78");
    EXPECT_EQ(
        hex_string(build_set_clock_frame(local(2099, 12, 31, 23, 59, 59))), "aa 55 16 07 3b 3b 17 1f 04 0c 63 01 3c");
    // Sunday is weekday 0.
    EXPECT_EQ(build_set_clock_frame(local(2023, 9, 17, 0, 0, 0))[8], 0);
}

Bytes clock_reply(Bytes date) { return build_frame(CLOCK_ID, date, ChecksumOrder::low_first); }

TEST(ClockReply, Checks)
{
    const Bytes good_date{30, 5, 14, 9, 6, 3, 24};
    Bytes wrong_checksum = clock_reply(good_date);
    // A good reply has 13 bytes: four of header, seven of date, two of checksum. Index 11 is the
    // low checksum byte.
    wrong_checksum[11] ^= 1;
    Bytes wrong_start = clock_reply(good_date);
    // The sum starts at the ID, so the checksum still matches and only the start byte is wrong.
    wrong_start[1] = 0x56;
    Bytes wrong_id = build_frame(CLOCK_READ_ID, good_date, ChecksumOrder::low_first);
    Bytes twelve = clock_reply(good_date);
    twelve.pop_back();
    Bytes fourteen = clock_reply(good_date);
    fourteen.push_back(0);

    struct Case {
        const char* what;
        Bytes reply;
        ClockReplyFault fault;
    };
    const Case cases[] = {
        {"good", clock_reply(good_date), ClockReplyFault::none},
        {"sum of 256 or more", clock_reply({59, 59, 23, 31, 4, 12, 99}), ClockReplyFault::none},
        {"any weekday", clock_reply({30, 5, 14, 9, 0xEE, 3, 24}), ClockReplyFault::none},
        {"no reply", {}, ClockReplyFault::wrong_length},
        {"12 bytes", twelve, ClockReplyFault::wrong_length},
        {"14 bytes", fourteen, ClockReplyFault::wrong_length},
        {"wrong checksum", wrong_checksum, ClockReplyFault::corrupted},
        {"wrong start byte", wrong_start, ClockReplyFault::corrupted},
        {"wrong ID", wrong_id, ClockReplyFault::corrupted},
        {"month 0", clock_reply({0, 0, 0, 1, 0, 0, 24}), ClockReplyFault::corrupted},
        {"31 April", clock_reply({0, 0, 0, 31, 0, 4, 24}), ClockReplyFault::corrupted},
        {"hour 24", clock_reply({0, 0, 24, 1, 0, 1, 24}), ClockReplyFault::corrupted},
    };
    for (const Case& c : cases)
        EXPECT_EQ(check_clock_reply(c.reply).fault, c.fault) << c.what;

    const DateTime expected{2024, 3, 9, 14, 5, 30};
    EXPECT_EQ(check_clock_reply(clock_reply(good_date)).time, expected);
    EXPECT_EQ(expected.clock_text(), "03/09/2024 14:05:30 ");
}

}
