#include "upgrade/bootloader_frames.h"

#include "upgrade/scramble_pair.h"
#include "link/frames.h"

#include <string>

namespace {
constexpr char BLANK = ' ';

void append_le(Bytes& bytes, std::uint64_t value, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::string filled(std::string_view text, std::size_t positions)
{
    std::string characters(text.substr(0, positions));
    characters.resize(positions, BLANK);
    return characters;
}
}

Bytes build_display_frame(std::string_view large_digits, std::string_view small_digits)
{
    const std::string characters = filled(large_digits, LARGE_DIGITS) + filled(small_digits, SMALL_DIGITS);
    return build_frame(WRITE_DISPLAY_ID, Bytes(characters.begin(), characters.end()), ChecksumOrder::low_first);
}

Bytes build_scramble_frame()
{
    Bytes payload;
    append_le(payload, INITIAL_SCRAMBLE_VALUE, sizeof INITIAL_SCRAMBLE_VALUE);
    append_le(payload, SCRAMBLE_STEP, sizeof SCRAMBLE_STEP);
    return build_frame(SCRAMBLE_DATA_ID, payload, ChecksumOrder::low_first);
}

Bytes build_application_data_frame(const ImageBlock& scrambled_words)
{
    Bytes payload;
    payload.reserve(BLOCK_SIZE);
    for (std::uint64_t word : scrambled_words)
        append_le(payload, word, WORD_SIZE);
    return build_frame(WRITE_APPLICATION_ID, payload, ChecksumOrder::low_first);
}
