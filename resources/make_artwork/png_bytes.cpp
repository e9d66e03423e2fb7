#include "resources/make_artwork/png_bytes.h"

#include <QBuffer>

#include <stdexcept>
#include <string>

QByteArray png_bytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        throw std::runtime_error("Qt could not encode a " + std::to_string(image.width()) + "x"
            + std::to_string(image.height()) + " image as PNG");
    }
    return bytes;
}
