#pragma once
// The plot of resistance over date and time: one series of points per test voltage (the legend
// names them), a date-and-time axis ticked on whole units (review/time_ticks.h) and a logarithmic
// resistance axis labelled in ohms with engineering prefixes (1 kΩ, 10 MΩ, 1 TΩ), with 0 Ω on a
// row of its own below the lowest decade.
// Axis labels follow the chart's locale; the backup file's own texts are untouched.

#include "review/resistance_scale.h"
#include "review/time_ticks.h"
#include "backup/backup_reading.h"

#include <QChart>
#include <QPointF>
#include <QSize>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

// A limit drawn across the plot, named in the legend.
struct LimitLine {
    double ohms;
    QString name;  // "lower limit 1.00E+04 Ω"

    bool operator==(const LimitLine&) const = default;
};

class QCategoryAxis;
class QDateTimeAxis;
class QLineSeries;

class TrendChart : public QChart {
    Q_OBJECT
public:
    explicit TrendChart(QGraphicsItem* parent = nullptr);

    // Shows these measurements, replacing what was shown; the axes fit them. The chart reads them
    // from `data` rather than keeping a copy, which for a year of streaming would take as much
    // memory again: `data` stays where it is while the chart shows it, and is shown again (or
    // appended) whenever it changes.
    void show_measurements(const ReviewData& data);
    // Adds measurements data.measurements[from] onwards (a session that goes on); the axes grow.
    void append_measurements(const ReviewData& data, std::size_t from);

    // Marks these measurements (indexes into ReviewData::measurements); the others unmarked.
    void highlight(const std::vector<std::size_t>& measurements);

    // Draws these limits as dashed lines, the resistance axis reaching them, and marks the
    // measurements outside their limits (indexes into ReviewData::measurements) with a cross over
    // the point: a shape, so a picture in black and white shows them too.
    void show_limits(std::vector<LimitLine> lines, std::vector<std::size_t> outside);
    // Whether these lines lie beyond the measurements and lines shown, so that showing them fits
    // the axes again, as showing more measurements does.
    bool widens_axes(const std::vector<LimitLine>& lines) const;
    const std::vector<LimitLine>& limit_lines() const { return limit_lines_; }
    // The series of the crosses; null when no measurement shown is outside its limits.
    QLineSeries* outside_series() const { return outside_series_; }

    // Which measurements shown lie within the axes' ranges, as a zoom leaves them.
    std::vector<bool> in_view() const;

    // The measurement nearest a point in the chart's own coordinates, within a few pixels.
    std::optional<std::size_t> measurement_at(QPointF chart_position) const;

    // "1.23 MΩ at 100 V, 2026-12-01 10:15:00 — Motor 4 after rewind", for the pointer.
    QString describe(std::size_t measurement) const;

    // For a picture of a fixed size: of a series' points that fall into one cell of a grid of
    // `cells` over the plot, only the first is drawn. A grid finer than the picture's pixels
    // changes nothing the picture shows, while Qt's charts keep some hundreds of bytes for every
    // point drawn: a year of streaming would take many times its file's size. Set it before the
    // measurements are shown; by default every point is drawn, as the review's zoom needs.
    void draw_one_point_per_cell(QSize cells) { point_cells_ = cells; }

    // Points drawn as images, which a screen paints fastest (the default), or as circles, which a
    // vector picture holds in far fewer bytes.
    void set_marker_images(bool images);
    bool marker_images() const { return marker_images_; }

    // After a zoom, or a step back from one, moved the axes' ranges: the time axis's ends and
    // ticks on whole units of the span shown, and only the resistance labels inside the range.
    void fit_labels_to_view();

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
    // The point of a measurement left out by draw_one_point_per_cell.
    static constexpr std::uint32_t NOT_DRAWN = std::numeric_limits<std::uint32_t>::max();

    // The cells of draw_one_point_per_cell over the axes' ranges, and those each series has taken.
    struct PointCells {
        QSize cells;
        double left, width, bottom, height;
        std::array<std::vector<bool>, voltages.size()> taken;
    };
    std::optional<PointCells> point_cells() const;
    // Whether the measurement's point is the first of its series in its cell, which it takes; always
    // true where every point is drawn.
    bool first_in_its_cell(std::size_t measurement, std::optional<PointCells>& cells) const;

    void take_measurements(const ReviewData& data, std::size_t from);
    // A measurement shown; `measurement` is below shown_count().
    const Measurement& shown(std::size_t measurement) const { return data_->measurements[measurement].measurement; }
    // How many measurements are shown, at most as many as the data holds.
    std::size_t shown_count() const;
    void rebuild_series();
    void fit_axes();
    void fit_time_axis();
    TimeTicks time_ticks_at(qreal width) const;
    void show_time_ticks(const TimeTicks& ticks);
    void apply_time_ticks(const TimeTicks& ticks);
    void label_resistance_axis();
    // As many labels as the plot area has room for: fewer decades labelled, fewer times.
    void fit_labels_to_plot_area();
    int decade_step_for(qreal height) const;
    void fit_time_labels_to(qreal width);
    int time_labels_room(const QString& format, qreal width) const;
    QLineSeries* make_series(std::uint8_t voltage_code);
    QPointF point_of(std::size_t measurement) const;
    void draw_limits();

    QDateTimeAxis* time_axis_;
    QCategoryAxis* resistance_axis_;
    std::array<QLineSeries*, voltages.size()> series_{};
    const ReviewData* data_ = nullptr;
    std::vector<double> times_;  // ms since the epoch, per measurement shown
    std::vector<Placement> placements_;
    // Per voltage, the measurements in the order of their points.
    std::array<std::vector<std::uint32_t>, voltages.size()> members_;
    std::vector<std::size_t> highlighted_;
    std::vector<LimitLine> limit_lines_;
    std::vector<std::size_t> outside_;
    std::vector<QLineSeries*> limit_series_;
    QLineSeries* outside_series_ = nullptr;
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
    std::optional<QSize> point_cells_;
    ResistanceScale scale_{extent_};
};
