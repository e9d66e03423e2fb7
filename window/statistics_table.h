#pragma once
// Beside the review's table: the statistics of what is in view, a line for all of it, then one per
// test object and one per voltage of an object measured at more than one.

#include "review/object_summary.h"

#include <QTableWidget>

#include <vector>

class StatisticsTable final : public QTableWidget {
    Q_OBJECT
public:
    enum Column { Name, Count, Lowest, Highest, GeometricMean, Spread, Within, COLUMN_COUNT };

    explicit StatisticsTable(QWidget* parent = nullptr);

    void show_lines(const std::vector<SummaryLine>& lines);
    // The row of the object's own line; -1 when it has none.
    int row_of(const QString& description) const;

private:
    std::vector<SummaryLine> lines_;
};
