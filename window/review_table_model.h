#pragma once
// The review window's table: one row per measurement read back or taken in this session, with
// the description and "Recorded on" of the header block it came under. The model holds the data
// the window's plot and report are made from, so that the rows and the plot's points share their
// indexes.

#include "backup/backup_reading.h"

#include <QAbstractTableModel>

#include <cstddef>

class ReviewTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { DateTime, Resistance, Period, Voltage, Description, RecordedOn, COLUMN_COUNT };

    explicit ReviewTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const ReviewData& review_data() const { return data_; }

    // Adds what `more` holds after the rows there are, its blocks renumbered to follow ours.
    // Returns the index of its first measurement.
    std::size_t add(ReviewData more);
    void clear();

private:
    const BackupBlock* block_of(const ReviewMeasurement& row) const;

    ReviewData data_;
};
