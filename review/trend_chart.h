#pragma once
// The plot of resistance over date and time: one series of points per test voltage (the legend
// names them), a date-and-time axis and a logarithmic resistance axis labelled in ohms with
// engineering prefixes (1 kΩ, 10 MΩ, 1 TΩ). Axis labels follow the locale; the backup file's
// own texts are untouched.

#include "review/backup_reading.h"

#include <QChart>
#include <QString>

#include <cstddef>
#include <vector>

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

signals:
    // The operator clicked a point.
    void measurementClicked(std::size_t measurement);
};

// "1.23 MΩ", "470 kΩ", "0 Ω": the resistance with an engineering prefix, in the locale's digits.
QString ohms_with_prefix(double ohms, const QLocale& locale);
