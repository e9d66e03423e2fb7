#pragma once
// Byte sequences as they travel on the wire, and their hexadecimal form for trace lines.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// "aa, 55, 15, 00": the form in which received bytes are traced.
std::string hex_list(ByteView bytes);

// "aa 55 15 00": compact form for messages and tests.
std::string hex_string(ByteView bytes);

// Little-endian unsigned integer from up to eight bytes.
std::uint64_t read_le(ByteView bytes);
