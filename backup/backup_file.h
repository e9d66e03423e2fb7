#pragma once
// The day's backup file: comma-separated text that is only ever appended to. Every write opens
// the file, writes and closes it again, so the operator may open it elsewhere between writes.
//
// A write that fails loses nothing: its lines are held in memory, after any held before, and
// every later write or retry tries them again, making the folder again if it went. Of a write
// that stops part-way (a full disk) the whole lines stay and the rest is cut back and held, so no
// cut-off line stays for a later append to join onto. Past MAX_HELD_LINES the oldest held lines
// are dropped, and counted.

#include <QDate>
#include <QString>
#include <QStringList>

#include <deque>

class QFile;

// What the operator is told when backups pause.
inline const QString BACKUP_CREATE_FAILED = QStringLiteral("Failed to Create a Backup File");
inline const QString BACKUP_WRITE_FAILED = QStringLiteral("Failed to Write to the Backup File");
inline const QString FILE_MAY_BE_OPEN = QStringLiteral("Ensure File is not Already Open");
inline const QString HELD_UNTIL_WRITABLE
    = QStringLiteral("Measurements are held and written as soon as the backup file can be written again.");

// A day of streaming every second is about 86,400 lines.
inline constexpr qsizetype MAX_HELD_LINES = 100'000;

// The fixed folder: c:\Tesmar\KLD-540C on Windows, Tesmar/KLD-540C under the home folder elsewhere.
QString default_backup_folder();

// "Backup 2023-09-14.csv" inside the folder, with the platform's separators.
QString backup_file_path(const QString& folder, QDate start_date);

// What a write changed: backups paused by it, or resumed with the lines held meanwhile written.
struct BackupChange {
    enum Kind { none, paused, resumed };
    Kind kind = none;
    // For resumed: the lines held during the pause that are now written, and those dropped.
    qsizetype held_written = 0;
    qint64 dropped = 0;
};

class BackupFile {
public:
    // Creates the folder when missing and opens the file once for appending, creating it empty.
    // When either fails, backups start paused. A file whose last line was cut (the program killed
    // mid-write) gets a line end before the first new line.
    BackupFile(const QString& folder, QDate start_date);

    const QString& name() const { return name_; }
    bool paused() const { return !paused_reason_.isEmpty(); }
    // Why the lines do not reach the file, while paused.
    const QString& paused_reason() const { return paused_reason_; }
    qsizetype held_lines() const { return static_cast<qsizetype>(held_.size()); }
    qint64 dropped_lines() const { return dropped_; }

    // Appends the lines, each with the platform's line end, after any held ones, in one write.
    BackupChange append(const QStringList& lines);
    // Tries the held lines, or the opening that failed, again.
    BackupChange retry();

private:
    BackupChange write_held();
    qsizetype append_held(QFile& file);
    void hold(const QStringList& lines);

    QString folder_;
    QString name_;
    std::deque<QString> held_;
    QString paused_reason_;
    qint64 dropped_ = 0;
    // Lines held when the pause began, and taken in since.
    qsizetype held_in_pause_ = 0;
    bool needs_line_end_ = false;
};

// The three lines written before each batch: the description, "Recorded on: " with the time, and
// an empty line.
QStringList header_block(const QString& description, const QString& recorded_on);
