#pragma once

#include <QByteArray>
#include <QImage>

// The image encoded as a PNG file; throws std::runtime_error when Qt cannot encode it.
QByteArray png_bytes(const QImage& image);
