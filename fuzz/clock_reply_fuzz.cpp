// The clock reply: any bytes are judged without fault, and an accepted reply is exactly one
// clock frame naming a real date and time.

#include "fuzz/fuzz_check.h"
#include "link/clock_messages.h"
#include "link/frames.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ByteView reply(data, size);
    const ClockReply result = check_clock_reply(reply);
    if (size != SIZE_OF_CLOCK_ACK_MSG) {
        REQUIRE(result.fault == ClockReplyFault::wrong_length);
        return 0;
    }
    REQUIRE(result.fault != ClockReplyFault::wrong_length);
    if (result.fault == ClockReplyFault::none) {
        REQUIRE(reply[frame_offset::START_1] == START_1 && reply[frame_offset::START_2] == START_2);
        REQUIRE(reply[frame_offset::ID] == CLOCK_ID);
        REQUIRE(check_framed_reply(reply, CLOCK_ID).fault == ReplyFault::none);
        REQUIRE(result.time.is_valid());
        REQUIRE(result.time.text().size() == 19);
        // The accepted time, set on the meter, is sent as the same date bytes.
        const QDateTime local(QDate(result.time.year, result.time.month, result.time.day),
            QTime(result.time.hour, result.time.minute, result.time.second));
        const Bytes set_frame = build_set_clock_frame(local);
        const auto sent = [&](std::size_t field) { return set_frame[clock_reply_offset::DATE + field]; };
        const auto received = [&](std::size_t field) { return reply[clock_reply_offset::DATE + field]; };
        for (const std::size_t field :
            {meter_date::SECOND, meter_date::MINUTE, meter_date::HOUR, meter_date::DAY, meter_date::MONTH})
            REQUIRE(sent(field) == received(field));
        // The year goes out modulo 100.
        REQUIRE(sent(meter_date::YEAR) == received(meter_date::YEAR) % 100);
    }
    return 0;
}
