#pragma once
// Reading backup files back, for looking at earlier measurements. A backup file holds header
// blocks (the description, "Recorded on: " with the time, an empty line) and measurement lines
// ("2023-09-14 10:15:00,1.23E+05,10,100,"). Any other line, from another program or cut short by
// a full disk, is counted and left out; a file is only ever read.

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

// Lines of one file that are neither header blocks nor measurements.
struct SkippedLines {
    QString file;
    std::int64_t count = 0;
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
// "12 lines of Backup 2026-12-01.csv are not measurements and were left out". Empty when none.
QStringList reading_report(const ReviewData& data);
