#include "window/statistics_table.h"

#include <QHeaderView>

namespace {

const QStringList HEADINGS{QStringLiteral("Object"), QStringLiteral("Count"), QStringLiteral("Lowest"),
    QStringLiteral("Highest"), QStringLiteral("Geom. mean"), QStringLiteral("Spread of log10 R"),
    QStringLiteral("Within")};
// Room above and below a line's text, as in the measurements' table.
constexpr int ROW_MARGIN = 6;
// A voltage's line stands under its object's, set in.
const QString SET_IN = QStringLiteral("    ");

}

StatisticsTable::StatisticsTable(QWidget* parent) : QTableWidget(0, COLUMN_COUNT, parent)
{
    setObjectName(QStringLiteral("statistics"));
    setHorizontalHeaderLabels(HEADINGS);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + ROW_MARGIN);
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // A long description is cut short, and shown whole under the pointer.
    horizontalHeader()->setSectionResizeMode(Name, QHeaderView::Stretch);
    setTextElideMode(Qt::ElideRight);
}

void StatisticsTable::show_lines(const std::vector<SummaryLine>& lines)
{
    lines_ = lines;
    setRowCount(static_cast<int>(lines.size()));
    for (int row = 0; row < rowCount(); ++row) {
        const SummaryLine& line = lines_[static_cast<std::size_t>(row)];
        const bool voltage = row > 0 && !line.is_object;
        const QString texts[COLUMN_COUNT]{voltage ? SET_IN + line.name : line.name, line.count, line.lowest,
            line.highest, line.geometric_mean, line.spread, line.within};
        for (int column = 0; column < COLUMN_COUNT; ++column) {
            auto* cell = new QTableWidgetItem(texts[column]);
            cell->setTextAlignment(column == Name ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
            if (column == Name)
                cell->setToolTip(line.name);
            setItem(row, column, cell);
        }
    }
}

int StatisticsTable::row_of(const QString& description) const
{
    for (std::size_t row = 0; row < lines_.size(); ++row)
        if (lines_[row].is_object && lines_[row].description == description)
            return static_cast<int>(row);
    return -1;
}
