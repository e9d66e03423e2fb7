#include "resources/artwork.h"

#include <stdexcept>
#include <string>

QByteArray decode_image(const char* image_base64)
{
    const QByteArray text(image_base64);
    // Standard base64 comes in padded groups of four; Qt alone would let a cut-off text through.
    const auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (text.size() % 4 != 0 || !result) {
        throw std::runtime_error("A built-in image is not valid base64 (" + std::to_string(text.size())
            + " characters); rebuild the program from resources/icon.b64 and logo.b64");
    }
    return *result;
}
