#pragma once
// The program's built-in images, each a complete image file held as one line of standard base64.

#include <QByteArray>

namespace icon {
// An ICO file with the window icon from 16 to 256 pixels.
extern const char* const image_base64;
}

namespace logo {
// A PNG file of 4150 by 565 pixels with the wordmark.
extern const char* const image_base64;

// A PNG file of the logo as the window shows it, made by the build from image_base64 (scale_logo).
QByteArray shown_png();
}

// The bytes of a built-in image; throws std::runtime_error when the text is not valid base64.
QByteArray decode_image(const char* image_base64);
