#pragma once
// One program per backup folder. Two would append their lines into one file under each other's
// header blocks and take the meter's port from each other, so a second program started while one
// runs says so and ends. The claim is a lock file in the folder naming the process; the program
// ends by killing itself, so the file stays behind, and the next start takes over a claim whose
// process has gone.

#include <QLockFile>
#include <QString>

inline const QString ALREADY_RUNNING_TITLE = QStringLiteral("Tesmar Connect 2.0");

class BackupFolderClaim {
public:
    // Makes the folder when missing and claims it.
    explicit BackupFolderClaim(const QString& folder);

    bool held() const { return refusal_.isEmpty(); }
    // Why the folder is not this program's, in words for the operator; empty while held.
    const QString& refusal() const { return refusal_; }

private:
    QString folder_;
    QLockFile lock_;
    QString refusal_;
};
