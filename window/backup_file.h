#pragma once
// The day's backup file: comma-separated text that is only ever appended to. Every write opens
// the file, writes and closes it again, so the operator may open it elsewhere between writes.
// After the first failure backups stay off for the rest of the process. A write that stops
// part-way (a full disk) is cut back, so no cut-off line stays for a later append to join onto.

#include <QDate>
#include <QString>
#include <QStringList>

// What the operator is told when backups stop.
inline const QString BACKUP_CREATE_FAILED = QStringLiteral("Failed to Create a Backup File");
inline const QString BACKUP_WRITE_FAILED = QStringLiteral("Failed to Write to the Backup File");
inline const QString NO_BACKUPS = QStringLiteral("No Backups will be Performed");
inline const QString FILE_MAY_BE_OPEN = QStringLiteral("Ensure File is not Already Open");

// The fixed folder: c:\Tesmar\KLD-540C on Windows, Tesmar/KLD-540C under the home folder elsewhere.
QString default_backup_folder();

// "Backup 2023-09-14.csv" inside the folder, with the platform's separators.
QString backup_file_path(const QString& folder, QDate start_date);

class BackupFile {
public:
    // Creates the folder when missing and opens the file once for appending, creating it empty.
    // When either fails, backups are off from the start.
    BackupFile(const QString& folder, QDate start_date);

    const QString& name() const { return name_; }
    bool exists() const { return exists_; }

    // Appends the lines, each with the platform's line end, as one block in one write. Returns
    // false, and turns backups off, when the text cannot be encoded or the file cannot be opened
    // or written; a block written in part is taken back whole.
    bool append(const QStringList& lines);
    // As append, but each line stands on its own: of a write that stops part-way, the lines
    // written whole stay.
    bool append_lines(const QStringList& lines);

private:
    enum class PartialWrite { take_back_all, keep_whole_lines };
    bool write(const QStringList& lines, PartialWrite partial);

    QString name_;
    bool exists_ = true;
};

// The three lines written before each batch: the description, "Recorded on: " with the time, and
// an empty line.
QStringList header_block(const QString& description, const QString& recorded_on);
