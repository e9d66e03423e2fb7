#include "resources/make_artwork/t_mark.h"

#include "resources/make_artwork/brand.h"

#include <QLinearGradient>
#include <QPainterPath>

#include <cmath>

namespace {

// Proportions of the mark, as fractions of its size.
constexpr double CORNER_RADIUS = 0.2;
constexpr double HALF_STROKE = 0.095;
constexpr double BAR_WIDTH = 0.6;
constexpr double LETTER_TOP = 0.2;

// Nearest even number of pixels, so the stem can sit exactly in the middle of an even-sized square.
int even_pixels(double value) { return 2 * static_cast<int>(std::lround(value / 2.0)); }

struct LetterBoxes {
    QRect bar;
    QRect stem;
};

LetterBoxes letter_boxes(int size)
{
    const int stroke = even_pixels(2.0 * HALF_STROKE * size);
    const int bar_width = stroke + even_pixels(BAR_WIDTH * size - stroke);
    const int top = static_cast<int>(std::lround(LETTER_TOP * size));
    const int bottom = size - top;
    const int bar_left = (size - bar_width) / 2;
    const int stem_left = (size - stroke) / 2;
    return {QRect(bar_left, top, bar_width, stroke), QRect(stem_left, top, stroke, bottom - top)};
}

}  // namespace

void draw_t_mark(QPainter& painter, QPoint origin, int size)
{
    painter.save();
    painter.translate(origin);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient fill(0, 0, 0, size);
    fill.setColorAt(0.0, QColor(MARK_TOP_COLOUR));
    fill.setColorAt(1.0, QColor(MARK_BOTTOM_COLOUR));
    QPainterPath square;
    const double radius = CORNER_RADIUS * size;
    square.addRoundedRect(QRectF(0, 0, size, size), radius, radius);
    painter.fillPath(square, fill);

    painter.setRenderHint(QPainter::Antialiasing, false);
    const LetterBoxes letter = letter_boxes(size);
    painter.fillRect(letter.bar, QColor(MARK_LETTER_COLOUR));
    painter.fillRect(letter.stem, QColor(MARK_LETTER_COLOUR));
    painter.restore();
}

QImage t_mark_image(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw_t_mark(painter, QPoint(0, 0), size);
    return image;
}
