#include "artwork.h"

#include <cstring>
#include <stdexcept>
#include <string>

QByteArray decode_image(const char* image_base64)
{
    const auto result = QByteArray::fromBase64Encoding(QByteArray(image_base64),
                                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!result) {
        throw std::runtime_error("A built-in image is not valid base64 (" + std::to_string(std::strlen(image_base64))
                                 + " characters); rebuild the program from resources/icon.b64 and logo.b64");
    }
    return *result;
}
