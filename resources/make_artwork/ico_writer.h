#pragma once
// Writes Windows icon (ICO) files; Qt's own ICO writer is a plugin that may be missing.

#include <QByteArray>
#include <QImage>

#include <vector>

// Images from this size up are stored as PNG, smaller ones as 32-bit bitmaps.
constexpr int PNG_ENTRY_SIZE = 256;

// An ICO file holding the images in the order given. Each must be square, 1 to 256 pixels.
// Throws std::invalid_argument otherwise.
QByteArray ico_file(const std::vector<QImage>& images);
