/*
 * Keeps the measurement rows as finished texts and hands them to the table view, with colours and
 * centring chosen by role. Beside the rows it keeps their date-and-time texts, and both change
 * together in append_row and clear. append_row does not test for duplicates itself: the intake
 * asks item_exists first.
 */
#include "window/measurement_table_model.h"

#include <QBrush>
#include <QColor>

namespace {
const QString OMEGA = QString(QChar(0x03A9));
const QString BLANK_HEADING = QString(10, QChar(' '));
const QColor ROW_TEXT_COLOUR(0, 255, 0);
const QColor HEADING_COLOUR(0, 0, 0);
}

MeasurementTableModel::MeasurementTableModel(QObject* parent) : QAbstractTableModel(parent) {}

const QStringList& MeasurementTableModel::column_keys()
{
    static const QStringList keys{"Time", "Data", "Period", "Voltage", "Blank1", "Blank2", "Blank3"};
    return keys;
}

int MeasurementTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so a valid parent, which is one of its own cells, has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int MeasurementTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : COLUMN_COUNT; }

QVariant MeasurementTableModel::data(const QModelIndex& index, int role) const
{
    // The subscripts below rely on this check: an index beyond the rows or columns, or one with a
    // parent, gets an empty value.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() < Blank1)
            return rows_[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    case Qt::ForegroundRole:
        return QBrush(ROW_TEXT_COLOUR);
    default:
        return {};
    }
}

QVariant MeasurementTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= COLUMN_COUNT)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        switch (section) {
        case Time:
            return QStringLiteral("Date and Time");
        case Data:
            return QStringLiteral("Resistance (") + OMEGA + QStringLiteral(")");
        case Period:
            return QStringLiteral(" EP (Sec) ");
        case Voltage:
            return QStringLiteral(" Test Voltage (V)  ");
        default:
            return BLANK_HEADING;
        }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    case Qt::ForegroundRole:
        return QBrush(HEADING_COLOUR);
    default:
        return {};
    }
}

void MeasurementTableModel::append_row(const RowTexts& row)
{
    // Taken before the row is added: with 3 rows held, the new one is announced as row 3, first
    // and last alike.
    const int at = static_cast<int>(rows_.size());
    beginInsertRows({}, at, at);
    rows_.push_back(row);
    date_times_.insert(row[Time]);
    endInsertRows();
}

void MeasurementTableModel::clear()
{
    // The date-and-time texts must go with the rows, or a measurement downloaded again after
    // clearing would be skipped as a duplicate.
    beginResetModel();
    rows_.clear();
    date_times_.clear();
    endResetModel();
}
