#pragma once
// The review as an Excel workbook, for working on in a spreadsheet: a sheet of the measurements,
// test object by test object (the date and time a real date-time cell, the resistance a number in
// scientific format, the period and the voltage numbers, the object, and the verdict or class of
// its object's setting), and a sheet of each object's statistics, by voltage under an object
// measured at more than one, with what it was judged by. Written with the rows streamed through
// temporary files, so the memory it takes stays the same however many measurements there are; the
// workbook replaces an earlier file of its name only when it is whole.

#include "review/limit_setting.h"
#include "review/test_objects.h"
#include "backup/backup_reading.h"

#include <QString>

// Empty when written; otherwise what went wrong and what to do, and a file at `path` is as it was.
// Needs no GUI, so it may run on a thread of its own. Limits typed in are stated with `typed_source`
// ("set in the review window"), a preset's with its own.
QString write_workbook(const ReviewData& data, const TestObjects& objects, const ObjectSettings& settings,
    const QString& typed_source, const QString& path);

inline const QString WORKBOOK_SUFFIX = QStringLiteral(".xlsx");
inline const QString MEASUREMENTS_SHEET = QStringLiteral("Measurements");
inline const QString STATISTICS_SHEET = QStringLiteral("Statistics");
