#pragma once
// The pair the image is scrambled with: announced to the bootloader in the scramble-values
// message, and the start and step of the running value every image word is XORed with. Both
// must come from here, or the meter unscrambles the image into garbage.

#include <cstdint>

inline constexpr std::uint32_t INITIAL_SCRAMBLE_VALUE = 0x6A09E667;
inline constexpr std::uint32_t SCRAMBLE_STEP = 0xBB67AE85;
