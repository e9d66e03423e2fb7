#pragma once
// The bootloader's variable requests: the display text, the scramble values and a block of the
// image. Their checksums are sent low byte first.

#include "link/bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The meter's display: six large and three small character positions, left to right.
inline constexpr std::size_t LARGE_DIGITS = 6;
inline constexpr std::size_t SMALL_DIGITS = 3;

// Display request, 15 bytes.
namespace display_offset {
inline constexpr std::size_t LARGE = 4;      // 6 characters
inline constexpr std::size_t SMALL = 10;     // 3 characters
inline constexpr std::size_t CHECKSUM = 13;  // low byte, then high byte
}
inline constexpr std::size_t SIZE_OF_DISPLAY_MSG = 15;

// Scramble-values request, 14 bytes.
namespace scramble_offset {
inline constexpr std::size_t INITIAL = 4;  // u32 little-endian
inline constexpr std::size_t STEP = 8;     // u32 little-endian
inline constexpr std::size_t CHECKSUM = 12;
}
inline constexpr std::size_t SIZE_OF_SCRAMBLE_MSG = 14;

// Application-data request, 38 bytes: one block of four scrambled words.
inline constexpr std::size_t WORDS_PER_BLOCK = 4;
inline constexpr std::size_t WORD_SIZE = 8;
inline constexpr std::size_t BLOCK_SIZE = WORDS_PER_BLOCK * WORD_SIZE;
namespace application_data_offset {
inline constexpr std::size_t WORDS = 4;  // each least significant byte first
inline constexpr std::size_t CHECKSUM = 36;
}
inline constexpr std::size_t SIZE_OF_APPLICATION_DATA_MSG = 38;

using ImageBlock = std::array<std::uint64_t, WORDS_PER_BLOCK>;

// Short texts are filled up with blanks, long ones cut. The characters are ASCII.
Bytes build_display_frame(std::string_view large_digits, std::string_view small_digits);
// The same for every upgrade: it carries the built-in scramble pair.
Bytes build_scramble_frame();
// The words as given; the caller has scrambled them.
Bytes build_application_data_frame(const ImageBlock& scrambled_words);
