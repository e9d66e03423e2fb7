#include "resources/artwork.h"
#include "resources/logo_image.h"

#include <gtest/gtest.h>

namespace {

TEST(LogoStep, ScaledWidthIsTruncatedNotRounded)
{
    struct Case {
        int width;
        int height;
        int expected;
    };
    for (const Case& c :
        {Case{4150, 565, 146}, Case{100, 20, 100}, Case{30, 40, 15}, Case{1, 3, 6}, Case{59, 60, 19}}) {
        EXPECT_EQ(scaled_logo_width(c.width, c.height), c.expected) << c.width << "x" << c.height;
    }
}

// gtest's time for this case is the time the logo step takes at start-up.
TEST(LogoStep, GivesThe146By20Logo)
{
    const QImage logo = make_logo_image();
    ASSERT_EQ(logo.size(), QSize(146, LOGO_HEIGHT));
    EXPECT_EQ(logo.format(), QImage::Format_ARGB32);
    int opaque = 0;
    for (int y = 0; y < logo.height(); ++y) {
        for (int x = 0; x < logo.width(); ++x) {
            opaque += qAlpha(logo.pixel(x, y)) == 255 ? 1 : 0;
        }
    }
    EXPECT_GT(opaque, logo.width() * logo.height() / 10) << "the wordmark should survive the shrink";
    EXPECT_EQ(qAlpha(logo.pixel(0, 0)), 0);
}

// The build made the shown logo; it must be what resizing the committed artwork gives, to the pixel.
TEST(LogoStep, ShownLogoIsTheResizedArtwork)
{
    const QImage full = QImage::fromData(decode_image(logo::image_base64), "PNG");
    ASSERT_FALSE(full.isNull());
    const QImage resized = scale_logo(full);
    const QImage shown = make_logo_image();
    ASSERT_EQ(shown.size(), resized.size());
    ASSERT_EQ(shown.format(), resized.format());
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            ASSERT_EQ(shown.pixel(x, y), resized.pixel(x, y)) << "at " << x << "," << y;
        }
    }
}

}  // namespace
