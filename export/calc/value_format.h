#pragma once
// Which number format a value typed into a cell needs so that the sheet shows it as the
// measurement table does. Typing the date and time leaves a bare serial number, and a resistance
// like "1.23E+05" would show as 123000: both get the table's form back through a format code.

#include <QString>

// The format code (in the en-US keywords of the office's number formats) for the value's text,
// or an empty string when the office's own display already matches the text.
QString number_format_for(const QString& text);
