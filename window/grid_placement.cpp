#include "window/grid_placement.h"

#include <QGridLayout>
#include <QStyle>
#include <QWidget>
#include <QWidgetItem>

namespace {

// A widget item that keeps its padding outside the widget's own geometry.
class PaddedWidgetItem final : public QWidgetItem {
public:
    PaddedWidgetItem(QWidget* widget, QMargins padding) : QWidgetItem(widget), padding_(padding) {}

    QSize sizeHint() const override { return grown(QWidgetItem::sizeHint()); }
    QSize minimumSize() const override { return grown(QWidgetItem::minimumSize()); }
    QSize maximumSize() const override { return grown(QWidgetItem::maximumSize()); }
    // The base class would align the widget by the padded sizes above, widening it by its own
    // padding; so the widget's own sizes place it, and the base class gets a rect it keeps as it is.
    void setGeometry(const QRect& cell) override
    {
        const QRect room = cell.marginsRemoved(padding_);
        QSize size = room.size().boundedTo(QWidgetItem::maximumSize());
        const QSize natural = QWidgetItem::sizeHint();
        if (alignment() & Qt::AlignHorizontal_Mask)
            size.setWidth(qMin(size.width(), natural.width()));
        if (alignment() & Qt::AlignVertical_Mask)
            size.setHeight(qMin(size.height(), natural.height()));
        QWidgetItem::setGeometry(QStyle::alignedRect(widget()->layoutDirection(), alignment(), size, room));
    }

private:
    QSize grown(QSize size) const
    {
        if (size.width() < QLAYOUTSIZE_MAX)
            size.rwidth() += padding_.left() + padding_.right();
        if (size.height() < QLAYOUTSIZE_MAX)
            size.rheight() += padding_.top() + padding_.bottom();
        return size;
    }

    QMargins padding_;
};

// Pinned to both edges of a direction: the widget stretches that way, so no alignment there.
Qt::Alignment alignment_for(unsigned stickiness)
{
    using namespace sticky;
    Qt::Alignment alignment;
    const bool north = stickiness & N, south = stickiness & S, east = stickiness & E, west = stickiness & W;
    if (west && !east)
        alignment |= Qt::AlignLeft;
    else if (east && !west)
        alignment |= Qt::AlignRight;
    else if (!east && !west)
        alignment |= Qt::AlignHCenter;
    if (north && !south)
        alignment |= Qt::AlignTop;
    else if (south && !north)
        alignment |= Qt::AlignBottom;
    else if (!north && !south)
        alignment |= Qt::AlignVCenter;
    return alignment;
}

}

void place(QGridLayout* grid, QWidget* widget, Cell cell, unsigned stickiness, Padding padding)
{
    grid->addItem(new PaddedWidgetItem(widget, padding.margins()), cell.row, cell.column, cell.row_span,
        cell.column_span, alignment_for(stickiness));
}

QGridLayout* bare_grid(QWidget* owner)
{
    auto* grid = new QGridLayout(owner);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    return grid;
}
