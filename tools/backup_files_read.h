#pragma once
// The backup files a review command names, read, with what was left out and what went wrong said
// on standard error, as report, plot and summary all say it.

#include "review/test_objects.h"
#include "backup/backup_reading.h"

#include <QString>
#include <QStringList>

#include <ostream>

// "meterctl: MESSAGE" on its own line.
void say(std::ostream& errors, const QString& message);

// Every file read and the lines left out counted; false, having said why and then
// `nothing_done` ("nothing written"), when a file could not be read or none held a measurement.
bool read_backup_files_named(
    const QStringList& files, ReviewData& data, std::ostream& errors, const QString& nothing_done);

// The test objects of what was read, having said on `errors` how many measurements stood twice
// and were taken once, the first of them named.
TestObjects test_objects_said(const ReviewData& data, std::ostream& errors);
