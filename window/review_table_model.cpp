#include "window/review_table_model.h"

#include "window/review_data_append.h"

#include <utility>
#include <vector>

namespace {
const QString OMEGA = QString(QChar(0x03A9));
}

ReviewTableModel::ReviewTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int ReviewTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(shown_.measurements.size());
}

int ReviewTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : COLUMN_COUNT; }

const BackupBlock* ReviewTableModel::block_of(const ReviewMeasurement& row) const
{
    if (row.block == ReviewMeasurement::NO_BLOCK)
        return nullptr;
    return &shown_.blocks[static_cast<std::size_t>(row.block)];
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
    const ReviewMeasurement& row = shown_.measurements[static_cast<std::size_t>(index.row())];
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

// The first of a measurement that stands twice is kept, so a double is always among what comes
// later: the rows shown already stay as they are, and new ones go after them.
std::size_t ReviewTableModel::add(ReviewData more)
{
    const std::size_t first = shown_.measurements.size();
    const std::size_t first_read = read_.measurements.size();
    const std::size_t first_block = read_.blocks.size();
    append_review_data(read_, std::move(more));
    shown_.blocks.insert(
        shown_.blocks.end(), read_.blocks.begin() + static_cast<std::ptrdiff_t>(first_block), read_.blocks.end());

    TestObjects grouped = test_objects(read_);
    constexpr std::size_t LEFT_OUT = static_cast<std::size_t>(-1);
    std::vector<std::size_t> row_of(read_.measurements.size(), LEFT_OUT);
    for (const TestObject& object : grouped.objects)
        for (const std::size_t read : object.measurements)
            row_of[read] = 0;
    std::size_t rows = 0;
    for (std::size_t& row : row_of)
        if (row != LEFT_OUT)
            row = rows++;
    for (TestObject& object : grouped.objects)
        for (std::size_t& index : object.measurements)
            index = row_of[index];

    const std::size_t count = rows - first;
    if (count > 0)
        beginInsertRows({}, static_cast<int>(first), static_cast<int>(rows - 1));
    for (std::size_t read = first_read; read < read_.measurements.size(); ++read)
        if (row_of[read] != LEFT_OUT)
            shown_.measurements.push_back(read_.measurements[read]);
    objects_ = std::move(grouped);
    if (count > 0)
        endInsertRows();
    return first;
}

void ReviewTableModel::clear()
{
    beginResetModel();
    read_ = {};
    shown_ = {};
    objects_ = {};
    endResetModel();
}
