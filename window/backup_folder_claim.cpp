#include "window/backup_folder_claim.h"

#include <QDir>

namespace {
const QString CLAIM_FILE = QStringLiteral(".tesmar-connect.lock");
}

BackupFolderClaim::BackupFolderClaim(const QString& folder) : folder_(folder), lock_(QDir(folder).filePath(CLAIM_FILE))
{
    // A live program's claim never grows stale with age: only its process's end frees it.
    lock_.setStaleLockTime(0);
    // A folder that cannot be made is the backup's to report; no claim stands in the program's way.
    if (!QDir().mkpath(folder) || lock_.tryLock(0))
        return;
    if (lock_.error() != QLockFile::LockFailedError)
        return;
    qint64 pid = 0;
    QString host;
    QString application;
    lock_.getLockInfo(&pid, &host, &application);
    refusal_ = QStringLiteral("Tesmar Connect is already running (process %1) and writes its backup into %2. Use "
                              "that window, or end it before starting another: two would write into one backup "
                              "file and take the meter from each other.")
                   .arg(pid)
                   .arg(QDir::toNativeSeparators(folder));
}
