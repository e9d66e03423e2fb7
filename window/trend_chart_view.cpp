#include "window/trend_chart_view.h"

#include <QAbstractAxis>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QToolTip>

TrendChartView::TrendChartView(TrendChart* chart, QWidget* parent)
    : QChartView(chart, parent)
    , chart_(chart)
    , rubber_band_(new QRubberBand(QRubberBand::Rectangle, viewport()))
{
    // Our own rubber band: Qt's takes every left click, so no click would reach a point, and it
    // zooms out by half on a right click instead of going back.
    setRubberBand(QChartView::NoRubberBand);
    setRenderHint(QPainter::Antialiasing);
    setMouseTracking(true);
}

void TrendChartView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && chart_->plotArea().contains(chart_position(at))) {
        drag_origin_ = at;
        dragging_ = true;
        rubber_band_->setGeometry(QRect(at, QSize()));
        rubber_band_->show();
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QChartView::mousePressEvent(event);
}

void TrendChartView::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_) {
        rubber_band_->setGeometry(QRect(drag_origin_, event->position().toPoint()).normalized());
        event->accept();
        return;
    }
    QChartView::mouseMoveEvent(event);
}

void TrendChartView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        rubber_band_->hide();
        const QPoint at = event->position().toPoint();
        // A hand that trembles while clicking does not zoom.
        if ((at - drag_origin_).manhattanLength() < QApplication::startDragDistance())
            click_at(at);
        else
            zoom_into(QRect(drag_origin_, at).normalized());
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton) {
        zoom_back();
        event->accept();
        return;
    }
    QChartView::mouseReleaseEvent(event);
}

bool TrendChartView::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QChartView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const std::optional<std::size_t> measurement = chart_->measurement_at(chart_position(help->pos()));
    if (measurement)
        QToolTip::showText(help->globalPos(), chart_->describe(*measurement), viewport());
    else
        QToolTip::hideText();
    return true;
}

QPointF TrendChartView::chart_position(QPoint view_position) const
{
    return chart_->mapFromScene(mapToScene(view_position));
}

void TrendChartView::click_at(QPoint position)
{
    if (const std::optional<std::size_t> measurement = chart_->measurement_at(chart_position(position)))
        emit measurementClicked(*measurement);
}

void TrendChartView::zoom_into(const QRect& area)
{
    const QRectF in_chart(chart_position(area.topLeft()), chart_position(area.bottomRight()));
    const QRectF inside = in_chart.intersected(chart_->plotArea());
    if (!inside.isValid())
        return;
    earlier_views_.push_back(axis_ranges());
    chart_->zoomIn(inside);
    chart_->fit_labels_to_view();

    emit zoomChanged();
}

void TrendChartView::zoom_back()
{
    if (earlier_views_.empty())
        return;
    restore(earlier_views_.back());
    earlier_views_.pop_back();
    emit zoomChanged();
}

void TrendChartView::reset_zoom()
{
    if (earlier_views_.empty())
        return;
    restore(earlier_views_.front());
    earlier_views_.clear();
    emit zoomChanged();
}

void TrendChartView::forget_zooms()
{
    if (earlier_views_.empty())
        return;
    earlier_views_.clear();
    emit zoomChanged();
}

void TrendChartView::keep_zoom_across(const std::function<void()>& refit)
{
    if (earlier_views_.empty()) {
        refit();
        return;
    }
    const AxisRanges shown = axis_ranges();
    refit();
    earlier_views_.front() = axis_ranges();
    restore(shown);
}

// Every axis type offers its range as the properties "min" and "max".
TrendChartView::AxisRanges TrendChartView::axis_ranges() const
{
    AxisRanges ranges;
    for (const QAbstractAxis* axis : chart_->axes())
        ranges.emplace_back(axis->property("min"), axis->property("max"));
    return ranges;
}

void TrendChartView::restore(const AxisRanges& ranges)
{
    const QList<QAbstractAxis*> axes = chart_->axes();
    for (qsizetype each = 0; each < axes.size() && each < static_cast<qsizetype>(ranges.size()); ++each)
        axes[each]->setRange(
            ranges[static_cast<std::size_t>(each)].first, ranges[static_cast<std::size_t>(each)].second);
    chart_->fit_labels_to_view();
}
