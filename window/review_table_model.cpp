#include "window/review_table_model.h"

#include "window/review_data_append.h"

#include <utility>

namespace {
const QString OMEGA = QString(QChar(0x03A9));
}

ReviewTableModel::ReviewTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int ReviewTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(data_.measurements.size());
}

int ReviewTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : COLUMN_COUNT; }

const BackupBlock* ReviewTableModel::block_of(const ReviewMeasurement& row) const
{
    if (row.block == ReviewMeasurement::NO_BLOCK)
        return nullptr;
    return &data_.blocks[static_cast<std::size_t>(row.block)];
}

// The numbers read as in the live table and the backup file, with a decimal point whatever the
// locale, so a row can be found in the file by its text.
QVariant ReviewTableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(
            index.column() == Description ? Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    const ReviewMeasurement& row = data_.measurements[static_cast<std::size_t>(index.row())];
    const Measurement& measurement = row.measurement;
    const BackupBlock* block = block_of(row);
    switch (index.column()) {
    case DateTime:
        return QString::fromStdString(measurement.date_time.text());
    case Resistance:
        return QString::fromStdString(resistance_text(measurement.resistance));
    case Period:
        return measurement.period;
    case Voltage:
        return QString::fromLatin1(measurement.voltage().text);
    case Description:
        return block ? block->description : QString();
    case RecordedOn:
        return block ? block->recorded_on : QString();
    default:
        return {};
    }
}

QVariant ReviewTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case DateTime:
        return QStringLiteral("Date and Time");
    case Resistance:
        return QStringLiteral("Resistance (") + OMEGA + QStringLiteral(")");
    case Period:
        return QStringLiteral("EP (Sec)");
    case Voltage:
        return QStringLiteral("Test Voltage (V)");
    case Description:
        return QStringLiteral("Description");
    case RecordedOn:
        return QStringLiteral("Recorded on");
    default:
        return {};
    }
}

std::size_t ReviewTableModel::add(ReviewData more)
{
    const std::size_t first = data_.measurements.size();
    const std::size_t count = more.measurements.size();
    if (count == 0) {
        append_review_data(data_, std::move(more));
        return first;
    }
    beginInsertRows({}, static_cast<int>(first), static_cast<int>(first + count - 1));
    append_review_data(data_, std::move(more));
    endInsertRows();
    return first;
}

void ReviewTableModel::clear()
{
    beginResetModel();
    data_ = {};
    endResetModel();
}
