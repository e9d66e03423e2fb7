#pragma once
// Which rows of the table "Copy to Excel" leaves out while single-point streaming is on.

#include <QStringList>

// The number of leading rows to leave out, from the rows' date-and-time texts in table order:
// each row older than the one above it adds the number of rows above it. A text that is not a
// date and time is no drop and leaves the date it is compared with as it was.
int leading_rows_to_skip(const QStringList& date_times);
