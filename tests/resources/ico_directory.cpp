#include "tests/resources/ico_directory.h"

#include <QtEndian>

#include <stdexcept>
#include <string>

namespace {

// ICONDIR: reserved (0), type (1 = icon), count.
constexpr int DIR_TYPE = 2;
constexpr int DIR_COUNT = 4;
constexpr int DIR_SIZE = 6;
// ICONDIRENTRY, 16 bytes.
constexpr int ENTRY_SIZE = 16;
constexpr int ENTRY_WIDTH = 0;
constexpr int ENTRY_HEIGHT = 1;
constexpr int ENTRY_PLANES = 4;
constexpr int ENTRY_BIT_COUNT = 6;
constexpr int ENTRY_BYTES = 8;
constexpr int ENTRY_OFFSET = 12;
// BITMAPINFOHEADER.
constexpr int BMP_HEADER_SIZE = 0;
constexpr int BMP_WIDTH = 4;
constexpr int BMP_HEIGHT = 8;
constexpr int BMP_BIT_COUNT = 14;
constexpr int BMP_COMPRESSION = 16;

std::uint32_t u32(const QByteArray& bytes, qsizetype at) { return qFromLittleEndian<quint32>(bytes.constData() + at); }

std::uint16_t u16(const QByteArray& bytes, qsizetype at) { return qFromLittleEndian<quint16>(bytes.constData() + at); }

int u8(const QByteArray& bytes, qsizetype at) { return static_cast<unsigned char>(bytes[at]); }

void require(bool condition, const std::string& what)
{
    if (!condition) {
        throw std::runtime_error(what);
    }
}

}  // namespace

std::vector<IcoEntry> read_ico_directory(const QByteArray& ico)
{
    require(ico.size() >= DIR_SIZE, "ICO shorter than its header");
    require(u16(ico, 0) == 0 && u16(ico, DIR_TYPE) == 1, "not an ICO header");
    const int count = u16(ico, DIR_COUNT);
    require(ico.size() >= DIR_SIZE + count * ENTRY_SIZE, "ICO directory runs past the end of the file");
    std::vector<IcoEntry> entries;
    for (int i = 0; i < count; ++i) {
        const qsizetype at = DIR_SIZE + i * ENTRY_SIZE;
        IcoEntry entry;
        entry.width = u8(ico, at + ENTRY_WIDTH) == 0 ? 256 : u8(ico, at + ENTRY_WIDTH);
        entry.height = u8(ico, at + ENTRY_HEIGHT) == 0 ? 256 : u8(ico, at + ENTRY_HEIGHT);
        entry.planes = u16(ico, at + ENTRY_PLANES);
        entry.bit_count = u16(ico, at + ENTRY_BIT_COUNT);
        entry.size = u32(ico, at + ENTRY_BYTES);
        entry.offset = u32(ico, at + ENTRY_OFFSET);
        require(static_cast<qsizetype>(entry.offset) + entry.size <= ico.size(),
            "entry " + std::to_string(i) + " runs past the end of the file");
        entries.push_back(entry);
    }
    return entries;
}

QByteArray entry_bytes(const QByteArray& ico, const IcoEntry& entry) { return ico.mid(entry.offset, entry.size); }

BitmapEntry read_bitmap_entry(const QByteArray& bytes)
{
    BitmapEntry bitmap;
    bitmap.header_size = u32(bytes, BMP_HEADER_SIZE);
    bitmap.width = static_cast<qint32>(u32(bytes, BMP_WIDTH));
    bitmap.height = static_cast<qint32>(u32(bytes, BMP_HEIGHT));
    bitmap.bit_count = u16(bytes, BMP_BIT_COUNT);
    bitmap.compression = u32(bytes, BMP_COMPRESSION);
    const int size = bitmap.width;
    const int mask_stride = (size + 31) / 32 * 4;
    const qsizetype colours_at = bitmap.header_size;
    const qsizetype mask_at = colours_at + qsizetype(size) * size * 4;
    require(mask_at + qsizetype(mask_stride) * size <= bytes.size(), "bitmap entry shorter than its rows");

    bitmap.colours = QImage(size, size, QImage::Format_ARGB32);
    for (int row = 0; row < size; ++row) {
        const int y = size - 1 - row;
        auto* line = reinterpret_cast<QRgb*>(bitmap.colours.scanLine(y));
        for (int x = 0; x < size; ++x) {
            const qsizetype at = colours_at + (qsizetype(row) * size + x) * 4;
            line[x] = qRgba(u8(bytes, at + 2), u8(bytes, at + 1), u8(bytes, at), u8(bytes, at + 3));
        }
    }
    bitmap.mask.assign(size, std::vector<bool>(size));
    for (int row = 0; row < size; ++row) {
        for (int x = 0; x < size; ++x) {
            const int byte = u8(bytes, mask_at + qsizetype(row) * mask_stride + x / 8);
            bitmap.mask[size - 1 - row][x] = (byte & (0x80 >> (x % 8))) != 0;
        }
    }
    return bitmap;
}
