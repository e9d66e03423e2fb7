#include "resources/make_artwork/ico_writer.h"

#include "resources/make_artwork/png_bytes.h"

#include <QDataStream>
#include <QIODevice>

#include <stdexcept>
#include <string>

namespace {

// ICONDIR: reserved, type, count.
constexpr quint16 ICON_TYPE = 1;
constexpr int ICON_DIR_SIZE = 6;
// ICONDIRENTRY: width, height, colour count, reserved (one byte each; 0 means 256), planes, bits per pixel,
// size of the image data, offset of the image data.
constexpr int ICON_DIR_ENTRY_SIZE = 16;
// BITMAPINFOHEADER, followed by the BGRA rows bottom-up and the 1-bit AND mask.
constexpr quint32 BITMAP_INFO_HEADER_SIZE = 40;
constexpr quint16 BITS_PER_PIXEL = 32;
constexpr quint16 PLANES = 1;
constexpr quint32 BI_RGB = 0;

struct IconDirEntry {
    quint8 width = 0;
    quint8 height = 0;
    quint8 colour_count = 0;
    quint8 reserved = 0;
    quint16 planes = PLANES;
    quint16 bit_count = BITS_PER_PIXEL;
    quint32 bytes_in_resource = 0;
    quint32 image_offset = 0;
};

struct BitmapInfoHeader {
    quint32 size = BITMAP_INFO_HEADER_SIZE;
    qint32 width = 0;
    qint32 height = 0;  // the colour rows and the mask rows together
    quint16 planes = PLANES;
    quint16 bit_count = BITS_PER_PIXEL;
    quint32 compression = BI_RGB;
    quint32 size_image = 0;
    qint32 x_pixels_per_metre = 0;
    qint32 y_pixels_per_metre = 0;
    quint32 colours_used = 0;
    quint32 colours_important = 0;
};

QDataStream& operator<<(QDataStream& out, const IconDirEntry& entry)
{
    return out << entry.width << entry.height << entry.colour_count << entry.reserved << entry.planes << entry.bit_count
               << entry.bytes_in_resource << entry.image_offset;
}

QDataStream& operator<<(QDataStream& out, const BitmapInfoHeader& header)
{
    return out << header.size << header.width << header.height << header.planes << header.bit_count
               << header.compression << header.size_image << header.x_pixels_per_metre << header.y_pixels_per_metre
               << header.colours_used << header.colours_important;
}

// Mask rows are padded to whole 32-bit words.
int mask_row_bytes(int width) { return (width + 31) / 32 * 4; }

// A set AND-mask bit marks a pixel that shows what lies behind: here, a fully transparent one.
QByteArray and_mask_row(const QRgb* pixels, int width)
{
    QByteArray row(mask_row_bytes(width), '\0');
    for (int x = 0; x < width; ++x) {
        if (qAlpha(pixels[x]) == 0) {
            row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
        }
    }
    return row;
}

QByteArray bitmap_bytes(const QImage& image)
{
    const int size = image.width();
    const int colour_bytes = size * size * 4;
    const int mask_bytes = mask_row_bytes(size) * size;
    BitmapInfoHeader header;
    header.width = size;
    header.height = 2 * size;
    header.size_image = static_cast<quint32>(colour_bytes + mask_bytes);

    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << header;
    for (int y = size - 1; y >= 0; --y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < size; ++x) {
            out << quint8(qBlue(pixels[x])) << quint8(qGreen(pixels[x])) << quint8(qRed(pixels[x]))
                << quint8(qAlpha(pixels[x]));
        }
    }
    for (int y = size - 1; y >= 0; --y) {
        const QByteArray row = and_mask_row(reinterpret_cast<const QRgb*>(image.constScanLine(y)), size);
        out.writeRawData(row.constData(), static_cast<int>(row.size()));
    }
    return bytes;
}

void check_entry_image(const QImage& image)
{
    if (image.isNull() || image.width() != image.height() || image.width() > PNG_ENTRY_SIZE) {
        throw std::invalid_argument("ico_file: every image must be square and 1 to 256 pixels, got "
            + std::to_string(image.width()) + "x" + std::to_string(image.height()));
    }
}

// 256 does not fit the one-byte size fields and is written as 0.
quint8 size_field(int size) { return static_cast<quint8>(size == PNG_ENTRY_SIZE ? 0 : size); }

}  // namespace

QByteArray ico_file(const std::vector<QImage>& images)
{
    std::vector<QByteArray> payloads;
    for (const QImage& image : images) {
        check_entry_image(image);
        const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
        payloads.push_back(image.width() >= PNG_ENTRY_SIZE ? png_bytes(straight) : bitmap_bytes(straight));
    }

    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << ICON_TYPE << quint16(images.size());
    quint32 offset = ICON_DIR_SIZE + ICON_DIR_ENTRY_SIZE * static_cast<quint32>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        IconDirEntry entry;
        entry.width = size_field(images[i].width());
        entry.height = size_field(images[i].height());
        entry.bytes_in_resource = static_cast<quint32>(payloads[i].size());
        entry.image_offset = offset;
        out << entry;
        offset += entry.bytes_in_resource;
    }
    for (const QByteArray& payload : payloads) {
        out.writeRawData(payload.constData(), static_cast<int>(payload.size()));
    }
    return bytes;
}
