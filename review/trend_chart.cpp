#include "review/trend_chart.h"

#include "review/measurement_time.h"

#include <QCategoryAxis>
#include <QDateTimeAxis>
#include <QFontMetricsF>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr qreal MARKER_SIZE = 6;
// How far from a point's centre the pointer still finds it, in pixels.
constexpr qreal FIND_RADIUS = 6;
const QColor HIGHLIGHT_COLOR = Qt::black;
// Time shown around a single moment, and the room left at both ends of a span.
constexpr double LONE_MOMENT_SPAN_MS = 60 * 60 * 1000;
constexpr double TIME_MARGIN = 0.02;
constexpr int MIN_TIME_TICKS = 2;
constexpr int MAX_TIME_TICKS = 8;
// Decades between resistance labels, as the plot's height allows.
constexpr std::array<int, 3> DECADE_STEPS{1, 3, 6};
// Room around a label that the axes keep, in pixels.
constexpr qreal LABEL_ROOM = 12;
const QString EM_DASH = QStringLiteral(" \u2014 ");
const QString OUTSIDE_NAME = QStringLiteral("outside the limits (\u00D7)");
constexpr qreal CROSS_SIZE = 11;
constexpr qreal CROSS_PEN = 1.6;
constexpr qreal LIMIT_PEN = 1.5;

// A point's marker as an image: a line series paints images far faster than its own circles.
QImage marker_image(const QColor& color)
{
    const int size = static_cast<int>(MARKER_SIZE);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, size, size));
    return image;
}

// The cross over a point outside its limits, in black, so it shows on paper without colour.
QImage cross_image()
{
    const int size = static_cast<int>(CROSS_SIZE);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, CROSS_PEN));
    const qreal inset = CROSS_PEN;
    painter.drawLine(QPointF(inset, inset), QPointF(size - inset, size - inset));
    painter.drawLine(QPointF(inset, size - inset), QPointF(size - inset, inset));
    return image;
}

QString voltage_name(const Voltage& voltage, const QLocale& locale)
{
    return locale.toString(voltage.volts, 'g', 6) + QStringLiteral(" V");
}

}

TrendChart::TrendChart(QGraphicsItem* parent)
    : QChart(parent)
    , time_axis_(new QDateTimeAxis(this))
    , resistance_axis_(new QCategoryAxis(this))
{
    setBackgroundRoundness(0);
    legend()->setAlignment(Qt::AlignBottom);
    time_axis_->setTitleText(tr("Date and Time"));
    resistance_axis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    resistance_axis_->setTitleText(tr("Resistance"));
    addAxis(time_axis_, Qt::AlignBottom);
    addAxis(resistance_axis_, Qt::AlignLeft);
    fit_axes();
    // Queued: the labels change the layout that reports the plot area.
    connect(this, &QChart::plotAreaChanged, this, &TrendChart::fit_labels_to_plot_area, Qt::QueuedConnection);
}

void TrendChart::show_measurements(const ReviewData& data)
{
    highlighted_.clear();
    times_.clear();
    take_measurements(data, 0);
    rebuild_series();
}

void TrendChart::append_measurements(const ReviewData& data, std::size_t from)
{
    const std::size_t first_new = times_.size();
    take_measurements(data, from);
    bool new_voltage = false;
    for (std::size_t i = first_new; i < shown_count(); ++i)
        new_voltage = new_voltage || !series_[shown(i).voltage_code];
    const double zero_row = scale_.position(0);
    fit_axes();
    // A series goes in at its place in the legend, lowest voltage first, so a new voltage redraws
    // all; so does a lower decade, which moves the row of 0 Ω.
    if (new_voltage || scale_.position(0) != zero_row) {
        rebuild_series();
        return;
    }
    std::array<QList<QPointF>, voltages.size()> added;
    for (std::size_t i = first_new; i < shown_count(); ++i) {
        const std::uint8_t code = shown(i).voltage_code;
        placements_.push_back({code, static_cast<std::uint32_t>(members_[code].size())});
        members_[code].push_back(static_cast<std::uint32_t>(i));
        added[code].append(point_of(i));
    }
    for (std::size_t code = 0; code < voltages.size(); ++code)
        if (!added[code].isEmpty())
            series_[code]->append(added[code]);
    draw_limits();
}

void TrendChart::set_marker_images(bool images)
{
    if (images == marker_images_)
        return;
    marker_images_ = images;
    for (QLineSeries* series : series_) {
        if (!series)
            continue;
        series->setLightMarker(images ? marker_image(series->color()) : QImage());
        series->setSelectedLightMarker(images ? marker_image(HIGHLIGHT_COLOR) : QImage());
    }
}

void TrendChart::take_measurements(const ReviewData& data, std::size_t from)
{
    data_ = &data;
    MeasurementTimes clock;
    if (from == 0)
        times_.reserve(data.measurements.size());
    for (std::size_t i = from; i < data.measurements.size(); ++i)
        times_.push_back(clock.ms_since_epoch(data.measurements[i].measurement.date_time));
}

std::size_t TrendChart::shown_count() const { return data_ ? std::min(times_.size(), data_->measurements.size()) : 0; }

void TrendChart::rebuild_series()
{
    removeAllSeries();
    series_.fill(nullptr);
    limit_series_.clear();
    outside_series_ = nullptr;
    placements_.assign(shown_count(), {});
    for (auto& members : members_)
        members.clear();
    // Each voltage's points in the order of time, so neighbours on the plot are neighbours in the series.
    std::vector<std::uint32_t> by_time(shown_count());
    for (std::uint32_t i = 0; i < by_time.size(); ++i)
        by_time[i] = i;
    std::stable_sort(
        by_time.begin(), by_time.end(), [this](std::uint32_t a, std::uint32_t b) { return times_[a] < times_[b]; });
    fit_axes();
    std::optional<PointCells> cells = point_cells();
    for (const std::uint32_t i : by_time) {
        const std::uint8_t code = shown(i).voltage_code;
        if (!first_in_its_cell(i, cells)) {
            placements_[i] = {code, NOT_DRAWN};
            continue;
        }
        placements_[i] = {code, static_cast<std::uint32_t>(members_[code].size())};
        members_[code].push_back(i);
    }
    by_time = {};
    for (std::uint8_t code = 0; code < voltages.size(); ++code) {
        if (members_[code].empty())
            continue;
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(members_[code].size()));
        for (const std::uint32_t i : members_[code])
            points.append(point_of(i));
        series_[code] = make_series(code);
        series_[code]->replace(points);
    }
    highlight(highlighted_);
    draw_limits();
}

void TrendChart::show_limits(std::vector<LimitLine> lines, std::vector<std::size_t> outside)
{
    if (lines == limit_lines_ && outside == outside_)
        return;
    const bool widens = widens_axes(lines);
    limit_lines_ = std::move(lines);
    outside_ = std::move(outside);
    if (widens)
        rebuild_series();
    else
        draw_limits();
}

bool TrendChart::widens_axes(const std::vector<LimitLine>& lines) const
{
    return std::any_of(lines.begin(), lines.end(),
        [this](const LimitLine& line) { return line.ohms < extent_.least_above_zero || line.ohms > extent_.greatest; });
}

// The lines span the whole time axis as fitted, so a zoom shows them across; the series are kept
// while their number stays, so a session's every batch does not lay the legend out again.
void TrendChart::draw_limits()
{
    if (limit_series_.size() != limit_lines_.size()) {
        for (QLineSeries* series : limit_series_) {
            removeSeries(series);
            delete series;
        }
        limit_series_.clear();
        for (std::size_t i = 0; i < limit_lines_.size(); ++i) {
            auto* series = new QLineSeries(this);
            addSeries(series);
            series->setPen(QPen(Qt::black, LIMIT_PEN, Qt::DashLine));
            series->attachAxis(time_axis_);
            series->attachAxis(resistance_axis_);
            limit_series_.push_back(series);
        }
    }
    const auto left = static_cast<qreal>(fitted_time_ticks_.first.toMSecsSinceEpoch());
    const auto right = static_cast<qreal>(fitted_time_ticks_.last.toMSecsSinceEpoch());
    for (std::size_t i = 0; i < limit_lines_.size(); ++i) {
        const qreal at = scale_.position(limit_lines_[i].ohms);
        limit_series_[i]->setName(limit_lines_[i].name);
        limit_series_[i]->replace(QList<QPointF>{{left, at}, {right, at}});
    }

    QList<QPointF> crosses;
    for (const std::size_t i : outside_)
        if (i < placements_.size() && placements_[i].point != NOT_DRAWN)
            crosses.append(point_of(i));
    if (crosses.isEmpty()) {
        if (outside_series_) {
            removeSeries(outside_series_);
            delete outside_series_;
        }
        outside_series_ = nullptr;
        return;
    }
    if (!outside_series_) {
        outside_series_ = new QLineSeries(this);
        outside_series_->setName(OUTSIDE_NAME);
        outside_series_->setPointsVisible(true);
        outside_series_->setMarkerSize(CROSS_SIZE);
        outside_series_->setColor(Qt::black);
        outside_series_->setPen(QPen(Qt::NoPen));
        outside_series_->setLightMarker(cross_image());
        addSeries(outside_series_);
        outside_series_->attachAxis(time_axis_);
        outside_series_->attachAxis(resistance_axis_);
    }
    outside_series_->replace(crosses);
}

std::vector<bool> TrendChart::in_view() const
{
    const auto left = static_cast<double>(time_axis_->min().toMSecsSinceEpoch());
    const auto right = static_cast<double>(time_axis_->max().toMSecsSinceEpoch());
    const double bottom = resistance_axis_->min();
    const double top = resistance_axis_->max();
    std::vector<bool> shown(shown_count(), false);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const QPointF point = point_of(i);
        shown[i] = point.x() >= left && point.x() <= right && point.y() >= bottom && point.y() <= top;
    }
    return shown;
}

std::optional<TrendChart::PointCells> TrendChart::point_cells() const
{
    if (!point_cells_)
        return std::nullopt;
    const auto left = static_cast<double>(time_axis_->min().toMSecsSinceEpoch());
    const double width = static_cast<double>(time_axis_->max().toMSecsSinceEpoch()) - left;
    return PointCells{*point_cells_, left, width, scale_.bottom(), scale_.top() - scale_.bottom(), {}};
}

bool TrendChart::first_in_its_cell(std::size_t measurement, std::optional<PointCells>& cells) const
{
    if (!cells)
        return true;
    const auto cell_of = [](double offset, double span, int count) {
        return static_cast<std::size_t>(
            span > 0 ? std::clamp(static_cast<int>(offset / span * count), 0, count - 1) : 0);
    };
    const QPointF point = point_of(measurement);
    const std::size_t columns = static_cast<std::size_t>(cells->cells.width());
    const std::size_t cell = cell_of(point.y() - cells->bottom, cells->height, cells->cells.height()) * columns
        + cell_of(point.x() - cells->left, cells->width, cells->cells.width());
    std::vector<bool>& taken = cells->taken[shown(measurement).voltage_code];
    if (taken.empty())
        taken.resize(columns * static_cast<std::size_t>(cells->cells.height()));
    if (taken[cell])
        return false;
    taken[cell] = true;
    return true;
}

QLineSeries* TrendChart::make_series(std::uint8_t voltage_code)
{
    // A line series with its points shown and no line paints every point in one item, where a
    // scatter series makes an item per point.
    auto* series = new QLineSeries(this);
    series->setName(voltage_name(voltages[voltage_code], locale()));
    series->setPointsVisible(true);
    series->setMarkerSize(MARKER_SIZE);
    series->setSelectedColor(HIGHLIGHT_COLOR);
    addSeries(series);
    // The theme colours a series' pen as it is added; the markers keep its colour without the line.
    QPen no_line = series->pen();
    no_line.setStyle(Qt::NoPen);
    series->setPen(no_line);
    if (marker_images_) {
        series->setLightMarker(marker_image(series->color()));
        series->setSelectedLightMarker(marker_image(HIGHLIGHT_COLOR));
    }
    series->attachAxis(time_axis_);
    series->attachAxis(resistance_axis_);
    connect(series, &QXYSeries::clicked, this, [this, series](const QPointF& point) {
        if (const auto found = measurement_at(mapToPosition(point, series)))
            emit measurementClicked(*found);
    });
    return series;
}

void TrendChart::fit_axes()
{
    extent_ = {std::numeric_limits<double>::infinity(), 0, false};
    for (std::size_t i = 0; i < shown_count(); ++i) {
        const double ohms = shown(i).resistance;
        if (ohms > 0)
            extent_.least_above_zero = std::min(extent_.least_above_zero, ohms);
        else
            extent_.has_zero = true;
        extent_.greatest = std::max(extent_.greatest, ohms);
    }
    for (const LimitLine& line : limit_lines_) {
        extent_.least_above_zero = std::min(extent_.least_above_zero, line.ohms);
        extent_.greatest = std::max(extent_.greatest, line.ohms);
    }
    scale_ = ResistanceScale(extent_, decade_step_);

    resistance_axis_->setRange(scale_.bottom(), scale_.top());
    label_resistance_axis();

    fit_time_axis();
}

// A label outside the axis's range is drawn all the same, beyond the plot: after a zoom "1 kΩ"
// stood below the time axis.
void TrendChart::label_resistance_axis()
{
    for (const QString& label : resistance_axis_->categoriesLabels())
        resistance_axis_->remove(label);
    resistance_axis_->setStartValue(scale_.start());
    for (const ScaleMark& mark : scale_.marks_within(resistance_axis_->min(), resistance_axis_->max(), locale()))
        resistance_axis_->append(mark.label, mark.at);
}

void TrendChart::fit_labels_to_view()
{
    label_resistance_axis();
    const bool whole_view
        = time_axis_->min() == fitted_time_ticks_.first && time_axis_->max() == fitted_time_ticks_.last;
    if (whole_view) {
        apply_time_ticks(fitted_time_ticks_);
        return;
    }
    apply_time_ticks(round_time_ticks(
        time_axis_->min(), time_axis_->max(),
        [this](const QString& format) { return time_labels_room(format, time_labels_width_); }, locale()));
}

void TrendChart::fit_time_axis() { show_time_ticks(time_ticks_at(time_labels_width_)); }

// Round ends and ticks on whole units, from a little before the first measurement to a little
// after the last, so no point sits on the axis's edge; as many as a plot this wide has room for.
TimeTicks TrendChart::time_ticks_at(qreal width) const
{
    const auto [earliest, latest] = std::minmax_element(times_.begin(), times_.end());
    double from = times_.empty() ? static_cast<double>(QDateTime::currentMSecsSinceEpoch()) : *earliest;
    double to = times_.empty() ? from : *latest;
    const double margin = to > from ? (to - from) * TIME_MARGIN : LONE_MOMENT_SPAN_MS / 2;
    from -= margin;
    to += margin;
    return round_time_ticks(
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(from)),
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::ceil(to))),
        [this, width](const QString& format) { return time_labels_room(format, width); }, locale());
}

void TrendChart::show_time_ticks(const TimeTicks& ticks)
{
    apply_time_ticks(ticks);
    fitted_time_ticks_ = ticks;
}

void TrendChart::apply_time_ticks(const TimeTicks& ticks)
{
    time_axis_->setRange(ticks.first, ticks.last);
    time_axis_->setTickCount(ticks.count);
    time_axis_->setFormat(ticks.format);
}

QPointF TrendChart::point_of(std::size_t measurement) const
{
    return {times_[measurement], scale_.position(shown(measurement).resistance)};
}

void TrendChart::highlight(const std::vector<std::size_t>& measurements)
{
    highlighted_ = measurements;
    std::array<QList<int>, voltages.size()> chosen;
    for (const std::size_t i : measurements)
        if (i < placements_.size() && placements_[i].point != NOT_DRAWN)
            chosen[placements_[i].voltage_code].append(static_cast<int>(placements_[i].point));
    for (std::size_t code = 0; code < voltages.size(); ++code) {
        if (!series_[code])
            continue;
        series_[code]->deselectAllPoints();
        if (!chosen[code].isEmpty())
            series_[code]->selectPoints(chosen[code]);
    }
}

std::optional<std::size_t> TrendChart::measurement_at(QPointF chart_position) const
{
    const QRectF area = plotArea();
    const double x_span
        = static_cast<double>(time_axis_->max().toMSecsSinceEpoch() - time_axis_->min().toMSecsSinceEpoch());
    const double y_span = resistance_axis_->max() - resistance_axis_->min();
    if (!area.contains(chart_position) || x_span <= 0 || y_span <= 0)
        return std::nullopt;
    // The pointer in the axes' values, and a pixel's worth of each, so the search needs no mapping per point.
    const double x_per_pixel = x_span / area.width();
    const double y_per_pixel = y_span / area.height();
    const double x
        = static_cast<double>(time_axis_->min().toMSecsSinceEpoch()) + (chart_position.x() - area.left()) * x_per_pixel;
    const double y = resistance_axis_->min() + (area.bottom() - chart_position.y()) * y_per_pixel;
    std::optional<std::size_t> nearest;
    double nearest_distance = FIND_RADIUS * FIND_RADIUS;
    for (std::size_t i = 0; i < std::min(shown_count(), placements_.size()); ++i) {
        const QLineSeries* series = series_[placements_[i].voltage_code];
        if (placements_[i].point == NOT_DRAWN || !series->isVisible())
            continue;
        const QPointF point = point_of(i);
        const double dx = (point.x() - x) / x_per_pixel;
        const double dy = (point.y() - y) / y_per_pixel;
        const double distance = dx * dx + dy * dy;
        if (distance <= nearest_distance) {
            nearest_distance = distance;
            nearest = i;
        }
    }
    return nearest;
}

QString TrendChart::describe(std::size_t measurement) const
{
    if (measurement >= shown_count())
        return {};
    const ReviewMeasurement& m = data_->measurements[measurement];
    QString text = ohms_with_prefix(m.measurement.resistance, locale()) + QStringLiteral(" at ")
        + voltage_name(m.measurement.voltage(), locale()) + QStringLiteral(", ")
        + QString::fromStdString(m.measurement.date_time.text());
    if (m.block != ReviewMeasurement::NO_BLOCK && static_cast<std::size_t>(m.block) < data_->blocks.size()
        && !data_->blocks[static_cast<std::size_t>(m.block)].description.isEmpty())
        text += EM_DASH + data_->blocks[static_cast<std::size_t>(m.block)].description;
    return text;
}

void TrendChart::fit_labels_to_plot_area()
{
    const QRectF area = plotArea();
    fit_time_labels_to(area.width());
    const int step = decade_step_for(area.height());
    if (step == decade_step_)
        return;
    // The labels and legend laid out for a new step change the plot's height, which could take the
    // step back and forth for ever: a finer step waits until the chart itself has grown taller.
    if (step < decade_step_ && size().height() <= chart_height_at_step_)
        return;
    decade_step_ = step;
    chart_height_at_step_ = size().height();
    // The row of 0 Ω moves with the step, and its points with it.
    rebuild_series();
}

int TrendChart::decade_step_for(qreal height) const
{
    // A label is left out, or cut to "...", when it has less than its height and a padding of
    // 4 pixels above and below.
    const qreal label_spacing = QFontMetricsF(resistance_axis_->labelsFont()).height() + LABEL_ROOM;
    for (const int step : DECADE_STEPS) {
        const auto marks = static_cast<qreal>(ResistanceScale(extent_, step).marks(locale()).size());
        if (height / (marks + 1) >= label_spacing)
            return step;
    }
    return DECADE_STEPS.back();
}

// The time labels laid out for a new width change the plot's width, which could take the ticks
// back and forth for ever: finer ticks wait until the chart itself has grown wider. A zoomed view
// keeps its range, its ticks where they fall.
void TrendChart::fit_time_labels_to(qreal width)
{
    const bool zoomed = time_axis_->min() != fitted_time_ticks_.first || time_axis_->max() != fitted_time_ticks_.last;
    if (zoomed || width == time_labels_width_)
        return;
    const TimeTicks ticks = time_ticks_at(width);
    if (ticks.spacing_ms() < fitted_time_ticks_.spacing_ms() && size().width() <= chart_width_at_time_fit_)
        return;
    time_labels_width_ = width;
    if (ticks == fitted_time_ticks_)
        return;
    chart_width_at_time_fit_ = size().width();
    show_time_ticks(ticks);
}

// No room is known before the plot is laid out: the most ticks until then.
int TrendChart::time_labels_room(const QString& format, qreal width) const
{
    if (width <= 0)
        return MAX_TIME_TICKS;
    const QFontMetricsF metrics(time_axis_->labelsFont());
    qreal widest = 0;
    for (const QString& label : widest_time_labels(format, locale()))
        widest = std::max(widest, metrics.horizontalAdvance(label));
    return std::clamp(static_cast<int>(width / (widest + LABEL_ROOM)), MIN_TIME_TICKS, MAX_TIME_TICKS);
}
