#include "window/text_line_height.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {
// Ascent plus descent of Arial and Liberation Sans: 2288 font units to the em of 2048.
constexpr double TWIN_LINE_IN_EM = 2288.0 / 2048.0;
}

int line_height_surplus(const QFont& font)
{
    const int twin_line = static_cast<int>(std::ceil(QFontInfo(font).pixelSize() * TWIN_LINE_IN_EM));
    return std::max(0, QFontMetrics(font).height() - twin_line);
}

void hold_to_twin_line_height(std::initializer_list<QWidget*> widgets)
{
    for (QWidget* widget : widgets) {
        const int surplus = line_height_surplus(widget->font());
        if (surplus > 0)
            widget->setFixedHeight(widget->sizeHint().height() - surplus);
    }
}
