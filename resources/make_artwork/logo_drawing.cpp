#include "resources/make_artwork/logo_drawing.h"

#include "resources/make_artwork/brand.h"
#include "resources/make_artwork/t_mark.h"
#include "resources/make_artwork/wordmark.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Proportions against the height of the mark.
constexpr int LOGO_MARGIN = 8;
constexpr double WORD_CAP_HEIGHT = 0.78;
constexpr double MARK_TO_WORD = 0.3;

}  // namespace

QImage draw_logo()
{
    const int mark_size = LOGO_CANVAS_HEIGHT - 2 * LOGO_MARGIN;
    const double cap_height = WORD_CAP_HEIGHT * mark_size;
    const QPainterPath word = wordmark_outline(cap_height / CAP_HEIGHT);
    const double word_gap = MARK_TO_WORD * mark_size;
    const double group_width = mark_size + word_gap + word.boundingRect().width();
    const int mark_left = static_cast<int>((LOGO_CANVAS_WIDTH - group_width) / 2);
    const double baseline = LOGO_CANVAS_HEIGHT / 2.0 + cap_height / 2;

    QImage image(LOGO_CANVAS_WIDTH, LOGO_CANVAS_HEIGHT, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw_t_mark(painter, QPoint(mark_left, LOGO_MARGIN), mark_size);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(word.translated(mark_left + mark_size + word_gap, baseline), QColor(WORD_COLOUR));
    return image;
}
