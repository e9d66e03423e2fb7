// One program per backup folder: a second is refused while the first runs, and a program that
// was killed (as the program ends itself) leaves no claim in the way of the next.

#include "window/backup_folder_claim.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <optional>

#ifndef Q_OS_WIN
#include <sys/wait.h>

#include <csignal>
#include <unistd.h>
#endif

namespace {

// Claims a folder through BackupFolderClaim and checks who is refused. A claim lasts as long as
// its object, so the first sits in an optional that can be ended mid-test. Both claims live in
// this process, which is why the refusal names its own process id.
TEST(BackupFolderClaim, ASecondProgramIsRefusedUntilTheFirstEnds)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString backups = folder.filePath("Tesmar/KLD-540C");
    std::optional<BackupFolderClaim> first(std::in_place, backups);
    EXPECT_TRUE(first->held());
    EXPECT_TRUE(first->refusal().isEmpty());

    const BackupFolderClaim second(backups);
    EXPECT_FALSE(second.held());
    EXPECT_EQ(second.refusal().toStdString(),
        QStringLiteral("Tesmar Connect is already running (process %1) and writes its backup into %2. Use that "
                       "window, or end it before starting another: two would write into one backup file and take "
                       "the meter from each other.")
            .arg(QCoreApplication::applicationPid())
            .arg(QDir::toNativeSeparators(backups))
            .toStdString());

    first.reset();
    EXPECT_TRUE(BackupFolderClaim(backups).held());
}

#ifndef Q_OS_WIN
TEST(BackupFolderClaim, TheClaimOfAKilledProgramIsTakenOver)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The child dies by SIGKILL, so no destructor runs and its claim stays behind. A refused child
    // leaves by _exit, which also skips destructors; otherwise its copy of the temporary folder
    // object would delete the folder under the parent.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const BackupFolderClaim claim(folder.path());
        if (!claim.held())
            _exit(2);
        kill(getpid(), SIGKILL);
    }
    int status = 0;
    // Until it is waited for, a killed child keeps its process id, so this must come before the
    // next claim.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child could not claim the folder";
    ASSERT_FALSE(QDir(folder.path()).entryList(QDir::Hidden | QDir::Files).isEmpty()) << "the claim was not left";

    const BackupFolderClaim next(folder.path());
    EXPECT_TRUE(next.held()) << next.refusal().toStdString();
}
#endif

}
