#pragma once
// Which of the table's columns are displayed, from the three column switches. The table always
// displays four columns: each hidden data column is replaced by a blank filler on the right, so
// the table keeps its width and the scrollbar stays at its right-hand side.

#include "window/switch_values.h"

#include <QStringList>

class QTableView;

// The displayed column keys, left to right, for switch values "ON" or "OFF".
QStringList displayed_columns(
    const QString& checkboxTimestampVal, const QString& checkboxEpVal, const QString& checkboxVoltagesVal);

// Shows exactly the keyed columns of the measurement table, in the order given.
void set_displayed_columns(QTableView* table, const QStringList& keys);
