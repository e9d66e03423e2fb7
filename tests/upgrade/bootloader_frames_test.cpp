// The bootloader's variable requests, byte for byte.

#include "upgrade/bootloader_frames.h"
#include "upgrade/scramble_pair.h"
#include "link/frames.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplayFrame, CharactersFillSixLargeAndThreeSmallPositions)
{
    struct Case {
        const char* large;
        const char* small;
        const char* frame;
    };
    const Case cases[] = {
        {"ErASE ", "   ", "aa 55 20 09 45 72 41 53 45 20 20 20 20 39 02"},
        {"FLASH ", "000", "aa 55 20 09 46 4c 41 53 48 20 30 30 30 47 02"},
        {"", "", "aa 55 20 09 20 20 20 20 20 20 20 20 20 49 01"},
        // Short texts are filled with blanks, long ones cut.
        {"KlD", "7", "aa 55 20 09 4b 6c 44 20 20 20 37 20 20 fb 01"},
        {"FLASH 1234", "09876", "aa 55 20 09 46 4c 41 53 48 20 30 39 38 58 02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.large + "\", \"" + c.small + "\"");
        EXPECT_EQ(hex_string(build_display_frame(c.large, c.small)), c.frame);
    }
}

TEST(ScrambleFrame, CarriesTheBuiltInPairLittleEndianWithItsChecksum)
{
    const Bytes frame = build_scramble_frame();
    ASSERT_EQ(frame.size(), SIZE_OF_SCRAMBLE_MSG);
    EXPECT_EQ(hex_string(ByteView(frame).first(4)), "aa 55 23 08");
    EXPECT_EQ(read_le(ByteView(frame).subspan(scramble_offset::INITIAL, 4)), INITIAL_SCRAMBLE_VALUE);
    EXPECT_EQ(read_le(ByteView(frame).subspan(scramble_offset::STEP, 4)), SCRAMBLE_STEP);
    unsigned sum = SCRAMBLE_DATA_ID + 8;
    for (std::size_t i = scramble_offset::INITIAL; i < scramble_offset::CHECKSUM; ++i)
        sum += frame[i];
    EXPECT_EQ(read_le(ByteView(frame).subspan(scramble_offset::CHECKSUM, 2)), sum & 0xFFFF);
}

TEST(ApplicationDataFrame, WordsGoOutLeastSignificantByteFirstWithTheChecksumLowByteFirst)
{
    const Bytes frame = build_application_data_frame({0x0807060504030201, 0, 0xFF, 0x8000000000000000});
    ASSERT_EQ(frame.size(), SIZE_OF_APPLICATION_DATA_MSG);
    EXPECT_EQ(hex_string(frame),
        "aa 55 1d 20 01 02 03 04 05 06 07 08 00 00 00 00 00 00 00 00 ff 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 "
        "e0 01");
}

}
