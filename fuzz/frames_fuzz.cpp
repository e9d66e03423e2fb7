// Frames and checksums: the framed-reply and handshake checks on replies of any length. The
// first input byte is the expected message ID.

#include "fuzz/fuzz_check.h"
#include "link/frames.h"

#include <cstddef>
#include <cstdint>

namespace {

void check_reply_checks(ByteView reply, std::uint8_t expected_id)
{
    const ReplyCheck check = check_framed_reply(reply, expected_id);
    REQUIRE(check.received_checksum == received_checksum(reply));
    if (check.fault == ReplyFault::none) {
        REQUIRE(reply.size() > frame_offset::ID);
        REQUIRE(reply[frame_offset::START_1] == START_1 && reply[frame_offset::START_2] == START_2);
        REQUIRE(reply[frame_offset::ID] == expected_id);
        REQUIRE(check.computed_checksum == check.received_checksum);
    }

    const HandshakeReply handshake = check_handshake_reply(reply, expected_id);
    REQUIRE(handshake.received_checksum == received_checksum(reply));
    if (handshake.id_matches && handshake.envelope_ok) {
        REQUIRE(reply.size() > frame_offset::ID);
        REQUIRE(reply[frame_offset::START_1] == START_1 && reply[frame_offset::START_2] == START_2);
        REQUIRE(handshake.received_checksum == expected_id);
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t expected_id = data[0];
    const ByteView reply(data + 1, size - 1);
    check_reply_checks(reply, expected_id);
    return 0;
}
