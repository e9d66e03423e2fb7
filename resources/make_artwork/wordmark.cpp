#include "resources/make_artwork/wordmark.h"

#include <QPainterPathStroker>
#include <QTransform>

namespace {

// Letter geometry in units of the x-height, measured upwards from the baseline.
constexpr double STROKE = 0.22;
constexpr double HALF = STROKE / 2;
constexpr double LETTER_GAP = 0.17;
constexpr double T_WIDTH = 1.0;
constexpr double T_E_KERN = 0.16;
constexpr double BOWL_WIDTH = 1.0;
constexpr double S_WIDTH = 0.78;
constexpr double ARCH_RX = 0.31;
constexpr double ARCH_RY = 0.32;
constexpr double R_ARCH_RX = 0.3;
constexpr double E_SWEEP = 318.0;
constexpr double S_TERMINAL = 25.0;
constexpr double R_SWEEP = -125.0;

// Centre lines of one letter, stroked later at STROKE with flat ends.
struct Letter {
    QPainterPath centre_lines;
    double width = 0.0;
    double kern_after = 0.0;
    QPainterPath trim = {};  // when set, the stroked letter is cut to this shape
};

QPointF up(double x, double y) { return {x, -y}; }

QRectF ellipse(double cx, double cy, double rx, double ry) { return {cx - rx, -cy - ry, 2 * rx, 2 * ry}; }

void add_line(QPainterPath& path, double x1, double y1, double x2, double y2)
{
    path.moveTo(up(x1, y1));
    path.lineTo(up(x2, y2));
}

// Angles in degrees, counter-clockwise positive, as QPainterPath::arcTo takes them.
void add_arc(QPainterPath& path, const QRectF& bounds, double start, double sweep)
{
    path.arcMoveTo(bounds, start);
    path.arcTo(bounds, start, sweep);
}

Letter capital_t()
{
    QPainterPath path;
    add_line(path, 0, CAP_HEIGHT - HALF, T_WIDTH, CAP_HEIGHT - HALF);
    add_line(path, T_WIDTH / 2, 0, T_WIDTH / 2, CAP_HEIGHT);
    return {.centre_lines = path, .width = T_WIDTH, .kern_after = -T_E_KERN};
}

Letter small_e()
{
    const double radius = BOWL_WIDTH / 2 - HALF;
    QPainterPath path;
    add_line(path, HALF, 0.5, BOWL_WIDTH, 0.5);
    add_arc(path, ellipse(BOWL_WIDTH / 2, 0.5, radius, radius), 0, E_SWEEP);
    // The bar's square end is trimmed to the bowl's round outer edge.
    QPainterPath bowl;
    bowl.addEllipse(ellipse(BOWL_WIDTH / 2, 0.5, BOWL_WIDTH / 2, BOWL_WIDTH / 2));
    return {.centre_lines = path, .width = BOWL_WIDTH, .trim = bowl};
}

// Two stacked half-ellipses meeting with level tangents in the middle; the upper one a little smaller.
Letter small_s()
{
    const double rx = S_WIDTH / 2 - HALF;
    const double inner_height = 1 - STROKE;
    const double upper_ry = inner_height * 0.47 / 2;
    const double lower_ry = inner_height / 2 - upper_ry;
    const QRectF upper = ellipse(S_WIDTH / 2, 1 - HALF - upper_ry, rx, upper_ry);
    const QRectF lower = ellipse(S_WIDTH / 2, HALF + lower_ry, rx, lower_ry);
    QPainterPath path;
    add_arc(path, upper, S_TERMINAL, 270 - S_TERMINAL);
    path.arcTo(lower, 90, -(270 - S_TERMINAL));
    return {.centre_lines = path, .width = S_WIDTH};
}

Letter small_m()
{
    const double arch_y = 1 - HALF - ARCH_RY;
    QPainterPath path;
    add_line(path, HALF, 0, HALF, 1);
    for (const double left : {HALF, HALF + 2 * ARCH_RX}) {
        add_arc(path, ellipse(left + ARCH_RX, arch_y, ARCH_RX, ARCH_RY), 180, -180);
        path.lineTo(up(left + 2 * ARCH_RX, 0));
    }
    return {.centre_lines = path, .width = 4 * ARCH_RX + STROKE};
}

Letter small_a()
{
    const double radius = BOWL_WIDTH / 2 - HALF;
    QPainterPath path;
    add_arc(path, ellipse(BOWL_WIDTH / 2, 0.5, radius, radius), 0, 360);
    add_line(path, BOWL_WIDTH - HALF, 0, BOWL_WIDTH - HALF, 1);
    return {.centre_lines = path, .width = BOWL_WIDTH};
}

Letter small_r()
{
    QPainterPath path;
    add_line(path, HALF, 0, HALF, 1);
    add_arc(path, ellipse(HALF + R_ARCH_RX, 1 - HALF - ARCH_RY, R_ARCH_RX, ARCH_RY), 180, R_SWEEP);
    return {.centre_lines = path, .width = path.boundingRect().right() + HALF};
}

}  // namespace

QPainterPath wordmark_outline(double x_height)
{
    // Stroked and merged at the final scale: merging flattens curves, which must happen in pixels.
    QPainterPathStroker stroker;
    stroker.setWidth(STROKE * x_height);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::RoundJoin);

    QPainterPath word;
    word.setFillRule(Qt::WindingFill);
    double pen_x = 0;
    for (const Letter& letter : {capital_t(), small_e(), small_s(), small_m(), small_a(), small_r()}) {
        const QTransform placement = QTransform::fromScale(x_height, x_height).translate(pen_x, 0);
        QPainterPath outline = stroker.createStroke(placement.map(letter.centre_lines));
        if (!letter.trim.isEmpty()) {
            outline = outline.intersected(placement.map(letter.trim));
        }
        word.addPath(outline);
        pen_x += letter.width + LETTER_GAP + letter.kern_after;
    }
    return word.simplified();
}
