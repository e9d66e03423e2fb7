#pragma once
// The rows of the measurement table: four texts per row under seven columns (four data columns and
// three blank fillers that never hold a value). Alongside the rows it keeps a hashed index of
// their date-and-time texts, so the duplicate test does not scan every row.

#include "export/row_texts.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

class MeasurementTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Time, Data, Period, Voltage, Blank1, Blank2, Blank3, COLUMN_COUNT };

    explicit MeasurementTableModel(QObject* parent = nullptr);

    // The column keys "Time", "Data", "Period", "Voltage", "Blank1", "Blank2", "Blank3".
    static const QStringList& column_keys();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void append_row(const RowTexts& row);
    void clear();
    const RowTexts& row(int index) const { return rows_[static_cast<std::size_t>(index)]; }
    bool holds_date_time(const QString& date_time) const { return date_times_.contains(date_time); }

private:
    std::vector<RowTexts> rows_;
    QSet<QString> date_times_;
};
