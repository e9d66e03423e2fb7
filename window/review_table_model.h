#pragma once
// The review window's table: one row per measurement of the test objects read back or taken in
// this session, with the description and "Recorded on" of the header block it came under. A
// measurement that stands twice is a row once (review/test_objects.h). The model holds the data
// the window's plot and report are made from, so that the rows and the plot's points share their
// indexes.

#include "review/test_objects.h"
#include "backup/backup_reading.h"

#include <QAbstractTableModel>

#include <cstddef>
#include <cstdint>

class ReviewTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { DateTime, Resistance, Period, Voltage, Description, RecordedOn, COLUMN_COUNT };

    explicit ReviewTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Everything read, doubles included, as the files hold it: what a report of them takes.
    const ReviewData& review_data() const { return read_; }
    // The rows, and the plot's points: the measurements of the test objects, in reading order.
    const ReviewData& shown_data() const { return shown_; }
    // The test objects of the rows, their indexes into shown_data().measurements; first_doubles
    // are indexes into review_data().measurements, as doubles_report takes them.
    const TestObjects& objects() const { return objects_; }
    // The measurements left out as standing twice.
    std::int64_t doubles() const { return objects_.doubles; }

    // Adds what `more` holds after what was read, its blocks renumbered to follow ours, and the
    // rows it brings that are no doubles. Returns the index of its first row.
    std::size_t add(ReviewData more);
    void clear();

private:
    const BackupBlock* block_of(const ReviewMeasurement& row) const;

    ReviewData read_;
    // Holds the same blocks as read_, so a row's block index stays that of its reading.
    ReviewData shown_;
    TestObjects objects_;
};
