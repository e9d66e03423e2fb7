#include "tests/resources/ico_directory.h"
#include "resources/artwork.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QIcon>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

const std::vector<int> ICON_SIZES{16, 24, 32, 48, 64, 72, 96, 128, 256};
constexpr int PNG_ICON_SIZE = 256;
const QByteArray PNG_SIGNATURE("\x89PNG\r\n\x1a\n", 8);

// IHDR, the first chunk after the signature: length, type, width, height, depth, colour type,
// compression, filter, interlace.
struct PngHeader {
    QByteArray chunk_type;
    quint32 width = 0;
    quint32 height = 0;
    int bit_depth = 0;
    int colour_type = 0;
    int interlace = 0;
};

PngHeader read_png_header(const QByteArray& png)
{
    const auto byte = [&](int at) { return static_cast<unsigned char>(png[at]); };
    return {png.mid(12, 4), qFromBigEndian<quint32>(png.constData() + 16),
        qFromBigEndian<quint32>(png.constData() + 20), byte(24), byte(25), byte(28)};
}

constexpr int PNG_RGBA = 6;
constexpr QRgb WHITE = 0xffffffff;
constexpr int SEE_THROUGH = 8;  // alpha below which a corner pixel counts as see-through

QByteArray icon_bytes() { return decode_image(icon::image_base64); }

TEST(Artwork, TextsAreSingleLinesOfBase64)
{
    for (const char* text : {icon::image_base64, logo::image_base64}) {
        const QByteArray line(text);
        EXPECT_FALSE(line.contains('\n'));
        EXPECT_FALSE(line.contains('\r'));
        EXPECT_EQ(line.size() % 4, 0);
    }
}

TEST(Artwork, DecodeRejectsInvalidBase64WithAMessage)
{
    for (const char* bad : {"iVBOR*w0K", "QUJD=RA==", "QUJ", "QUJD\nRA=="}) {
        try {
            decode_image(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("base64"), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(decode_image("VGVzbWFy"), QByteArray("Tesmar"));
}

TEST(Icon, DirectoryListsNineSquareSizesOf32Bits)
{
    const QByteArray ico = icon_bytes();
    const auto entries = read_ico_directory(ico);
    ASSERT_EQ(entries.size(), ICON_SIZES.size());
    quint32 next_free = 6 + 16 * static_cast<quint32>(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(ICON_SIZES[i]);
        EXPECT_EQ(entries[i].width, ICON_SIZES[i]);
        EXPECT_EQ(entries[i].height, ICON_SIZES[i]);
        EXPECT_EQ(entries[i].planes, 1);
        EXPECT_EQ(entries[i].bit_count, 32);
        EXPECT_GE(entries[i].offset, next_free) << "entries overlap";
        next_free = entries[i].offset + entries[i].size;
    }
    EXPECT_EQ(next_free, static_cast<quint32>(ico.size()));
}

TEST(Icon, LargestEntryIsA256PixelRgbaPng)
{
    const QByteArray ico = icon_bytes();
    const QByteArray png = entry_bytes(ico, read_ico_directory(ico).back());
    ASSERT_TRUE(png.startsWith(PNG_SIGNATURE));
    const PngHeader header = read_png_header(png);
    EXPECT_EQ(header.chunk_type, "IHDR");
    EXPECT_EQ(header.width, quint32(PNG_ICON_SIZE));
    EXPECT_EQ(header.height, quint32(PNG_ICON_SIZE));
    EXPECT_EQ(header.bit_depth, 8);
    EXPECT_EQ(header.colour_type, PNG_RGBA);
}

// Each bitmap entry: a 40-byte header with doubled height, BGRA rows and an AND mask that marks
// exactly the fully transparent pixels; the corners of the rounded square are see-through (at 16
// pixels the rounding still grazes them), the T is opaque white with its bar at the top.
TEST(Icon, BitmapEntriesHaveColourRowsAndAMatchingMask)
{
    const QByteArray ico = icon_bytes();
    std::ptrdiff_t masked_pixels = 0;
    for (const IcoEntry& entry : read_ico_directory(ico)) {
        if (entry.width == PNG_ICON_SIZE) {
            continue;
        }
        SCOPED_TRACE(entry.width);
        const int size = entry.width;
        const int mask_bytes = (size + 31) / 32 * 4 * size;
        EXPECT_EQ(entry.size, quint32(40 + size * size * 4 + mask_bytes));
        const BitmapEntry bitmap = read_bitmap_entry(entry_bytes(ico, entry));
        EXPECT_EQ(bitmap.header_size, 40u);
        EXPECT_EQ(bitmap.width, size);
        EXPECT_EQ(bitmap.height, 2 * size);
        EXPECT_EQ(bitmap.bit_count, 32);
        EXPECT_EQ(bitmap.compression, 0u);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                ASSERT_EQ(bitmap.mask[y][x], qAlpha(bitmap.colours.pixel(x, y)) == 0) << x << "," << y;
            }
        }
        EXPECT_LT(qAlpha(bitmap.colours.pixel(0, 0)), SEE_THROUGH);
        EXPECT_LT(qAlpha(bitmap.colours.pixel(size - 1, size - 1)), SEE_THROUGH);
        for (const auto& row : bitmap.mask) {
            masked_pixels += std::count(row.begin(), row.end(), true);
        }
        const int bar = size * 3 / 10;  // inside the T's bar on both axes, outside the stem
        EXPECT_EQ(bitmap.colours.pixel(size / 2, size / 2), WHITE);
        EXPECT_EQ(bitmap.colours.pixel(bar, bar), WHITE);
        EXPECT_NE(bitmap.colours.pixel(bar, size - 1 - bar), WHITE) << "rows upside down";
        const QRgb square = bitmap.colours.pixel(size / 2, size - 1 - size / 10);
        EXPECT_GT(qBlue(square), qRed(square)) << "blue and red swapped";
    }
    EXPECT_GT(masked_pixels, 0) << "no entry marks its see-through corners in the mask";
}

// Qt's ICO plugin is a second, independent reader: it must see the same images.
TEST(Icon, QtReadsEveryImageAsOurParserDoes)
{
    const QByteArray ico = icon_bytes();
    QBuffer buffer;
    buffer.setData(ico);
    QImageReader reader(&buffer, "ico");
    if (!reader.canRead()) {
        GTEST_SKIP() << "Qt's ICO plugin is not installed";
    }
    const auto entries = read_ico_directory(ico);
    ASSERT_EQ(reader.imageCount(), static_cast<int>(entries.size()));
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        const IcoEntry& entry = entries[i];
        SCOPED_TRACE(entry.width);
        ASSERT_TRUE(reader.jumpToImage(i));
        const QImage image = reader.read();
        ASSERT_EQ(image.size(), QSize(entry.width, entry.height)) << reader.errorString().toStdString();
        if (entry.width != PNG_ICON_SIZE) {
            // Qt hands back premultiplied pixels; compare in its format so rounding agrees.
            EXPECT_EQ(image, read_bitmap_entry(entry_bytes(ico, entry)).colours.convertToFormat(image.format()));
        }
    }

    QTemporaryDir folder;
    const QString path = folder.filePath("tesmar.ico");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ico);
    file.close();
    const QList<QSize> sizes = QIcon(path).availableSizes();
    for (const int size : ICON_SIZES) {
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
    }
}

TEST(Logo, IsA4150By565RgbaPngNotInterlaced)
{
    const QByteArray png = decode_image(logo::image_base64);
    ASSERT_TRUE(png.startsWith(PNG_SIGNATURE));
    const PngHeader header = read_png_header(png);
    EXPECT_EQ(header.chunk_type, "IHDR");
    EXPECT_EQ(header.width, 4150u);
    EXPECT_EQ(header.height, 565u);
    EXPECT_EQ(header.bit_depth, 8);
    EXPECT_EQ(header.colour_type, PNG_RGBA);
    EXPECT_EQ(header.interlace, 0);

    const QImage image = QImage::fromData(png, "PNG");
    ASSERT_EQ(image.size(), QSize(4150, 565));
    EXPECT_TRUE(image.hasAlphaChannel());
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "background should be transparent";
    EXPECT_EQ(qAlpha(image.pixel(image.width() - 1, image.height() - 1)), 0);
}

}  // namespace
