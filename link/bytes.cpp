/*
 * Formats bytes as two-digit lowercase hex, both public forms sharing one loop and differing only
 * in the separator, and reads little-endian integers.
 */
#include "link/bytes.h"

#include <cstdio>

namespace {
std::string join_hex(ByteView bytes, const char* separator)
{
    std::string text;
    char digits[3];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += separator;
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        text += digits;
    }
    return text;
}
}

std::string hex_list(ByteView bytes) { return join_hex(bytes, ", "); }

std::string hex_string(ByteView bytes) { return join_hex(bytes, " "); }

std::uint64_t read_le(ByteView bytes)
{
    std::uint64_t value = 0;
    // Starts from the most significant byte: 34 12 gives 0x12, then 0x1234; no bytes give 0.
    for (std::size_t i = bytes.size(); i-- > 0;)
        value = (value << 8) | bytes[i];
    return value;
}
