#pragma once
// The review's plot on screen: dragging a rectangle over the plot zooms into it, a right click
// goes back to the view before the last zoom, a click on a point reports the measurement, and
// resting the pointer on a point shows its value and description.

#include "review/trend_chart.h"

#include <QChartView>
#include <QPoint>
#include <QVariant>

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

class QRubberBand;

class TrendChartView final : public QChartView {
    Q_OBJECT
public:
    // Takes the chart.
    explicit TrendChartView(TrendChart* chart, QWidget* parent = nullptr);

    TrendChart* trend_chart() const { return chart_; }

    // The view before the last zoom; nothing when not zoomed.
    void zoom_back();
    // The view before the first zoom.
    void reset_zoom();
    bool zoomed() const { return !earlier_views_.empty(); }
    // New measurements were shown and the axes fit them: earlier views no longer apply.
    void forget_zooms();
    // Runs `refit`, which fits the axes to more measurements, keeping a zoomed view where it is;
    // going back all the way then shows the refitted whole.
    void keep_zoom_across(const std::function<void()>& refit);

signals:
    void measurementClicked(std::size_t measurement);
    void zoomChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // Each axis's minimum and maximum, in the order of the chart's axes.
    using AxisRanges = std::vector<std::pair<QVariant, QVariant>>;

    AxisRanges axis_ranges() const;
    void restore(const AxisRanges& ranges);
    void zoom_into(const QRect& area);
    void click_at(QPoint position);
    QPointF chart_position(QPoint view_position) const;

    TrendChart* chart_;
    QRubberBand* rubber_band_;
    QPoint drag_origin_;
    bool dragging_ = false;
    std::vector<AxisRanges> earlier_views_;
};
