#pragma once
// The window's switch values, as the program's design names them (`fillVar` and the three
// `checkbox…Val`), and the one place they become the layout everything else takes.

#include "link/column_layout.h"

#include <QString>

// The values of `fillVar`: each measurement in a row, or in a column, of the spreadsheet.
inline const QString FILL_VERTICAL = QStringLiteral("Vert");
inline const QString FILL_HORIZONTAL = QStringLiteral("Horiz");

// The values of a column switch.
inline const QString SWITCH_ON = QStringLiteral("ON");
inline const QString SWITCH_OFF = QStringLiteral("OFF");

ColumnLayout column_layout(
    const QString& fill, const QString& timestamp, const QString& period, const QString& voltage);
