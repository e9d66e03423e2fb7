#pragma once
// The meter's model information reply: two 12-byte UTF-8 text fields, each ended by its first
// zero byte or filling the field.

#include "link/bytes.h"

#include <QString>

namespace model_info_offset {
inline constexpr std::size_t MODEL = 4;
inline constexpr std::size_t VERSION = 16;
inline constexpr std::size_t FIELD_SIZE = 12;
}

// The models the meters' bootloaders report; their applications report "KLD-540C" and "KLD-563C".
inline constexpr const char* KLD540C_BOOTLOADER_MODEL = "KLD540CL";
inline constexpr const char* KLD563C_BOOTLOADER_MODEL = "KLD563CL";
// Matched at the start of the field, as the image choice matches models.
bool is_bootloader_model(const QString& model);

// Throws std::runtime_error when the field is not valid UTF-8, a sequence cut off at its end included.
QString decode_text_field(ByteView field);
