#pragma once
// The plot of resistance over date and time: one series of points per test voltage (the legend
// names them), a date-and-time axis ticked on whole units (review/time_ticks.h) and a logarithmic
// resistance axis labelled in ohms with engineering prefixes (1 kΩ, 10 MΩ, 1 TΩ), with 0 Ω on a
// row of its own below the lowest decade.
// Axis labels follow the chart's locale; the backup file's own texts are untouched.

#include "review/backup_reading.h"
#include "review/resistance_scale.h"
#include "review/time_ticks.h"

#include <QChart>
#include <QPointF>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class QCategoryAxis;
class QDateTimeAxis;
class QLineSeries;

class TrendChart : public QChart {
    Q_OBJECT
public:
    explicit TrendChart(QGraphicsItem* parent = nullptr);

    // Shows these measurements, replacing what was shown; the axes fit them.
    void show_measurements(const ReviewData& data);
    // Adds measurements data.measurements[from] onwards (a session that goes on); the axes grow.
    void append_measurements(const ReviewData& data, std::size_t from);

    // Marks these measurements (indexes into ReviewData::measurements); the others unmarked.
    void highlight(const std::vector<std::size_t>& measurements);

    // The measurement nearest a point in the chart's own coordinates, within a few pixels.
    std::optional<std::size_t> measurement_at(QPointF chart_position) const;

    // "1.23 MΩ at 100 V, 2026-12-01 10:15:00 — Motor 4 after rewind", for the pointer.
    QString describe(std::size_t measurement) const;

    // Points drawn as images, which a screen paints fastest (the default), or as circles, which a
    // vector picture holds in far fewer bytes.
    void set_marker_images(bool images);
    bool marker_images() const { return marker_images_; }

    QDateTimeAxis* time_axis() const { return time_axis_; }
    QCategoryAxis* resistance_axis() const { return resistance_axis_; }
    // The series of a test voltage (its code in `voltages`); null when no measurement has it.
    QLineSeries* voltage_series(std::uint8_t voltage_code) const { return series_[voltage_code]; }

signals:
    // The operator clicked a point.
    void measurementClicked(std::size_t measurement);

private:
    // Where a measurement stands in its voltage's series.
    struct Placement {
        std::uint8_t voltage_code;
        std::uint32_t point;
    };

    void take_measurements(const ReviewData& data, std::size_t from);
    void rebuild_series();
    void fit_axes();
    void fit_time_axis();
    TimeTicks time_ticks_at(qreal width) const;
    void show_time_ticks(const TimeTicks& ticks);
    // As many labels as the plot area has room for: fewer decades labelled, fewer times.
    void fit_labels_to_plot_area();
    int decade_step_for(qreal height) const;
    void fit_time_labels_to(qreal width);
    int time_labels_room(const QString& format, qreal width) const;
    QLineSeries* make_series(std::uint8_t voltage_code);
    QPointF point_of(std::size_t measurement) const;

    QDateTimeAxis* time_axis_;
    QCategoryAxis* resistance_axis_;
    std::array<QLineSeries*, voltages.size()> series_{};
    std::vector<ReviewMeasurement> measurements_;
    std::vector<QString> descriptions_;
    std::vector<double> times_;  // ms since the epoch, per measurement
    std::vector<Placement> placements_;
    // Per voltage, the measurements in the order of their points.
    std::array<std::vector<std::uint32_t>, voltages.size()> members_;
    std::vector<std::size_t> highlighted_;
    ResistanceExtent extent_;
    int decade_step_ = 1;
    // The plot's width that the time labels are fitted to; none until it is laid out.
    qreal time_labels_width_ = 0;
    // The chart's own width when the time ticks last changed with the plot's width.
    qreal chart_width_at_time_fit_ = 0;
    // The ticks fit_time_axis gave; a zoom leaves them.
    TimeTicks fitted_time_ticks_;
    // The chart's own height when the step last changed.
    qreal chart_height_at_step_ = 0;
    bool marker_images_ = true;
    ResistanceScale scale_{extent_};
};
