#include "resources/lanczos_resize.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

QImage filled(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// An opaque grey image one row high, or one column high, with these levels.
QImage grey_line(const std::vector<int>& levels, Qt::Orientation orientation)
{
    const int length = static_cast<int>(levels.size());
    QImage image = orientation == Qt::Horizontal ? filled(length, 1, 0) : filled(1, length, 0);
    for (int i = 0; i < length; ++i) {
        const QRgb grey = qRgb(levels[i], levels[i], levels[i]);
        orientation == Qt::Horizontal ? image.setPixel(i, 0, grey) : image.setPixel(0, i, grey);
    }
    return image;
}

TEST(LanczosResize, GivesTheRequestedSizeInArgb32)
{
    const QImage source = filled(37, 23, qRgb(1, 2, 3)).convertToFormat(QImage::Format_RGB888);
    for (const QSize size : {QSize(11, 7), QSize(80, 50), QSize(37, 1), QSize(1, 1)}) {
        const QImage result = lanczos_resize(source, size.width(), size.height());
        EXPECT_EQ(result.size(), size);
        EXPECT_EQ(result.format(), QImage::Format_ARGB32);
    }
}

TEST(LanczosResize, KeepsAConstantImageConstant)
{
    for (const QRgb colour : {qRgba(10, 200, 90, 255), qRgba(10, 200, 90, 128), qRgba(255, 255, 255, 1)}) {
        const QImage source = filled(37, 23, colour);
        for (const QSize size : {QSize(11, 7), QSize(80, 50), QSize(5, 40)}) {
            const QImage result = lanczos_resize(source, size.width(), size.height());
            EXPECT_EQ(result, filled(size.width(), size.height(), colour))
                << std::hex << colour << " to " << std::dec << size.width() << "x" << size.height();
        }
    }
}

// Expected levels worked out by hand from the Lanczos-3 kernel sinc(x)sinc(x/3), pixel centres at
// i + 0.5, the kernel widened by the shrink factor, weights cut at the image's ends and renormalised.
// The step 0,0,0,0,255,255,255,255 halved overshoots to -4.1 and 259.1 (clamped) and gives 12.6 and
// 242.4 beside the edge; an impulse shrunk by three gives 34.8, 66.9 and -13.3; 0,255 doubled gives
// -44.7, 59.4, 195.6 and 299.7.
struct HandWorkedCase {
    std::vector<int> source;
    std::vector<int> expected;
};

const std::vector<HandWorkedCase> HAND_WORKED{
    {{0, 0, 0, 0, 255, 255, 255, 255}, {0, 13, 242, 255}},
    {{0, 0, 0, 255, 0, 0, 0, 0, 0}, {35, 67, 0}},
    {{0, 255}, {0, 59, 196, 255}},
};

TEST(LanczosResize, MatchesHandWorkedValuesAlongEitherAxis)
{
    for (const HandWorkedCase& example : HAND_WORKED) {
        for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
            const int length = static_cast<int>(example.expected.size());
            const QImage result = orientation == Qt::Horizontal
                ? lanczos_resize(grey_line(example.source, orientation), length, 1)
                : lanczos_resize(grey_line(example.source, orientation), 1, length);
            EXPECT_EQ(result, grey_line(example.expected, orientation))
                << "source of " << example.source.size() << " pixels, orientation " << orientation;
        }
    }
}

// Opaque white beside transparent black: the colour must stay white wherever anything shows.
// Mixing colours without weighting them by alpha would turn the edge grey.
TEST(LanczosResize, TransparentNeighboursDoNotDarkenColour)
{
    QImage source = filled(8, 3, qRgba(0, 0, 0, 0));
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < 4; ++x) {
            source.setPixel(x, y, qRgba(255, 255, 255, 255));
        }
    }
    const QImage result = lanczos_resize(source, 4, 3);
    for (int y = 0; y < result.height(); ++y) {
        EXPECT_EQ(result.pixel(0, y), qRgba(255, 255, 255, 255));
        EXPECT_EQ(result.pixel(1, y), qRgba(255, 255, 255, 242));
        EXPECT_EQ(result.pixel(2, y), qRgba(255, 255, 255, 13));
        EXPECT_EQ(result.pixel(3, y), qRgba(0, 0, 0, 0));
    }
}

TEST(LanczosResize, RejectsAnEmptySourceOrTarget)
{
    const QImage source = filled(4, 4, qRgb(0, 0, 0));
    EXPECT_THROW(lanczos_resize(QImage(), 2, 2), std::invalid_argument);
    EXPECT_THROW(lanczos_resize(source, 0, 2), std::invalid_argument);
    EXPECT_THROW(lanczos_resize(source, 2, -1), std::invalid_argument);
}

}  // namespace
