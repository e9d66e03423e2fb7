#pragma once
// Which number format a value typed into a cell gets, so that the sheet shows it as the
// measurement table does whatever format the cell had before. Typing the date and time leaves a
// bare serial number, and a resistance like "1.23E+05" would show as 123000: both get the table's
// form back through a format; every other value is a plain number.

#include <QString>

enum class ValueForm { date_time, resistance, plain_number };

ValueForm value_form(const QString& text);

// The date and time's format code, in the en-US keywords of the office's number formats.
inline const QString DATE_TIME_FORMAT = QStringLiteral("YYYY-MM-DD HH:MM:SS");
