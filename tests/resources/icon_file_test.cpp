#include "testbed/windows_skip.h"
#include "resources/icon_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(IconFile, IsAnEmptyIcoFileInTheTemporaryFolder)
{
    IconFile icon;
    const QFileInfo info(icon.path());
    EXPECT_TRUE(icon.path().endsWith(".ico")) << icon.path().toStdString();
    EXPECT_EQ(info.absoluteDir(), QDir(QDir::tempPath()));
    EXPECT_TRUE(info.exists());
    EXPECT_EQ(info.size(), 0);
    IconFile other;
    EXPECT_NE(other.path(), icon.path()) << "each file gets its own name";
    EXPECT_TRUE(other.remove());
    EXPECT_TRUE(icon.remove());
}

TEST(IconFile, SurvivesCloseAndDestructionUntilRemoved)
{
    const QByteArray bytes("\0\0\1\0icon bytes", 14);
    QString path;
    {
        IconFile icon;
        path = icon.path();
        icon.write_and_close(bytes);
        EXPECT_EQ(read_all(path), bytes);
    }
    ASSERT_TRUE(QFile::exists(path)) << "closing or destroying must not delete it";
    EXPECT_EQ(read_all(path), bytes);
    EXPECT_TRUE(QFile::remove(path));
}

TEST(IconFile, RemoveDeletesItOnce)
{
    IconFile icon;
    icon.write_and_close("x");
    EXPECT_TRUE(icon.remove());
    EXPECT_FALSE(QFile::exists(icon.path()));
    EXPECT_FALSE(icon.remove());
}

// A temporary folder that is missing or is not a folder stands for one that is full or not writable
// (root may write anywhere): the program says so on stderr and carries on without an icon.
TEST(IconFile, UnusableTemporaryFolderIsReportedNotFatal)
{
    SKIP_ON_WINDOWS("under Wine the test program ends without a word once the temporary folder is pointed "
                    "elsewhere; not yet understood");
    QTemporaryDir parent;
    const QString missing = QDir(parent.path()).filePath("gone");
    const QString plain_file = QDir(parent.path()).filePath("file");
    QFile(plain_file).open(QIODevice::WriteOnly);
    // Where the system looks for its temporary folder first.
#ifdef Q_OS_WIN
    const char* const variable = "TMP";
#else
    const char* const variable = "TMPDIR";
#endif
    const bool was_set = qEnvironmentVariableIsSet(variable);
    const QByteArray saved = qgetenv(variable);
    for (const QString& folder : {missing, plain_file}) {
        SCOPED_TRACE(folder.toStdString());
        // Before the folder is changed: on Windows the capture makes its file in the same folder.
        testing::internal::CaptureStderr();
        qputenv(variable, folder.toLocal8Bit());
        IconFile icon;
        icon.write_and_close("x");
        const bool removed = icon.remove();
        const std::string said = testing::internal::GetCapturedStderr();

        EXPECT_TRUE(icon.path().isEmpty());
        EXPECT_FALSE(removed);
        EXPECT_NE(said.find("Cannot create the icon file"), std::string::npos) << said;
        EXPECT_NE(said.find("no icon"), std::string::npos) << said;
    }
    was_set ? qputenv(variable, saved) : qunsetenv(variable);
    EXPECT_EQ(QDir(parent.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"file"});
    EXPECT_TRUE(QDir::current().entryList({"*.ico"}).isEmpty()) << "fell back to the working folder";
}

}  // namespace
