#pragma once
// The window's switch values as the export reads them.

#include <QString>

// The values of `fillVar`: each measurement in a row, or in a column, of the spreadsheet.
inline const QString FILL_VERTICAL = QStringLiteral("Vert");
inline const QString FILL_HORIZONTAL = QStringLiteral("Horiz");

// The values of a column switch.
inline const QString SWITCH_ON = QStringLiteral("ON");
inline const QString SWITCH_OFF = QStringLiteral("OFF");
