#pragma once
// Made-up firmware images: no real image is ever shipped or used by the tests.

#include "link/bytes.h"

#include <QFile>
#include <QString>

#include <cstddef>
#include <random>
#include <stdexcept>

// `size` pseudo-random bytes, the same for the same seed.
inline Bytes made_up_image(std::size_t size, unsigned seed = 540)
{
    std::mt19937 random(seed);
    Bytes image(size);
    for (std::uint8_t& byte : image)
        byte = static_cast<std::uint8_t>(random());
    return image;
}

inline void write_image_file(const QString& path, const Bytes& image)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char*>(image.data()), static_cast<qint64>(image.size()))
            != static_cast<qint64>(image.size()))
        throw std::runtime_error("cannot write the test image " + path.toStdString());
}
