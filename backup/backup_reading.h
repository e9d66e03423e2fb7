#pragma once
// Reading backup files back, for looking at earlier measurements. A backup file holds header
// blocks (the description, "Recorded on: " with the time, an empty line) and measurement lines
// ("2023-09-14 10:15:00,1.23E+05,10,100,"). Any other line, from another program or cut short by
// a full disk, is counted and left out, and the first few are named with why; a file is only ever
// read.
//
// The program ends each field of a measurement line with a comma, the last one too; a spreadsheet
// that saves the file again drops the last ("2023-09-14 10:15:00,1.23E+05,10,100") and may put
// fields in quotes. Without that comma a line cut short by an interrupted write could read as a
// whole one: "...,10,10" is what is left of 100 V. So the file decides. A file with a measurement
// line that ends in the comma is the program's own, and each of its lines without it, before that
// line or after, is left out as cut short; a file with none, as a spreadsheet saves it, is read
// without it. Lines without it are taken until the first with it comes, and then given back, so
// one pass does. What this cannot tell apart: a program's file whose only measurement line was cut
// reads as a spreadsheet's, and in a file a spreadsheet saved and the program then added to, the
// spreadsheet's lines are left out as cut short (named so, the operator sees why).

#include "link/data_point.h"

#include <QString>
#include <QStringList>

class QIODevice;

#include <atomic>
#include <cstdint>
#include <vector>

// One header block: what the operator described and when the batch under it was taken in.
struct BackupBlock {
    QString file;         // the file's name without its folder: "Backup 2026-12-01.csv"
    QString description;  // as written; may be empty
    QString recorded_on;  // "2026-12-01 10:15:00" as written
};

// A measurement read back, and the block it came under.
struct ReviewMeasurement {
    Measurement measurement;
    // Index into ReviewData::blocks; NO_BLOCK for lines before a file's first header block.
    std::int32_t block = NO_BLOCK;

    static constexpr std::int32_t NO_BLOCK = -1;
};

// A line left out: its number in the file, from 1, and why it is not a measurement.
struct LeftOutLine {
    std::int64_t number = 0;
    QString reason;  // "the voltage 500 is not one the meter uses"
};

// Lines of one file that are neither header blocks nor measurements.
struct SkippedLines {
    QString file;
    std::int64_t count = 0;
    std::vector<LeftOutLine> first;  // the first NAMED of them, in the file's order

    static constexpr std::size_t NAMED = 3;
};

// A file that could not be read at all.
struct UnreadableFile {
    QString file;
    QString reason;  // "Permission denied", as the system says it
};

struct ReviewData {
    std::vector<BackupBlock> blocks;
    std::vector<ReviewMeasurement> measurements;  // in the order of the files and their lines
    std::vector<SkippedLines> skipped;            // only files with at least one such line
    std::vector<UnreadableFile> unreadable;
    // The reading was stopped before its end: what it holds is what was read until then.
    bool stopped = false;
};

// Raised by whoever wants a reading under way to end early; it ends within a read of the file.
using StopReading = std::atomic<bool>;

// Reads the files in the order given and adds what they hold to `into`. Needs no GUI, so it may run
// on a thread of its own: 100,000 lines take tens of milliseconds, a 50 MB file about half a second.
void read_backup_files(const QStringList& paths, ReviewData& into, const StopReading* stop = nullptr);
// Reads one file's bytes from an open device to its end; `file` names it in what is reported.
void read_backup(QIODevice& device, const QString& file, ReviewData& into, const StopReading* stop = nullptr);

// What the operator is told about the lines left out and the files not read:
// "12 lines of Backup 2026-12-01.csv are not measurements and were left out", then the first lines
// left out, each on one of its own: "  line 7: the voltage 500 is not one the meter uses". Empty
// when none.
QStringList reading_report(const ReviewData& data);
