// The demo binary end to end: the real serial code over a pseudo-terminal, driven by its scripted
// operator, ended the ways the program ends.

#include "testbed/child_process.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>

namespace {

// Starts the demo as a child process with a list of operator steps, reads the file paths and row
// count it prints, and then checks how it ended and which files remain. Leaving through Exit or
// the close button shows up as death by SIGKILL, while SIGTERM, SIGINT and SIGHUP lead to a normal
// exit with status 0. The icon file must be gone after each of these endings. The printed lines
// are read before the wait status.
int measurement_lines(const QString& path)
{
    QFile file(path);
    // -1 keeps a file that cannot be opened apart from one without measurements, which gives 0.
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    // Measurement lines end in a comma and the header's time line does not. Trimming takes off the
    // line end first, so that the comma is the last character; the comparison then adds 1 or 0.
    while (!file.atEnd())
        count += file.readLine().trimmed().endsWith(',');
    return count;
}

// The signal number means something only if a signal ended the process, so that is asked first.
bool killed_by_signal_9(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }

bool ended_in_order(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

TEST(DemoEndToEnd, AcquireAllDataThenExit)
{
    QTemporaryDir folder;
    ChildProcess demo(TESMAR_DEMO_PATH,
        {"--backup-folder", folder.path().toStdString(), "--do", "press Acquire All Data", "--do", "wait-rows 100",
            "--do", "choose Exit"});
    const std::optional<std::string> icon = demo.line_after("icon-file ");
    const std::optional<std::string> backup = demo.line_after("backup-file ");
    ASSERT_TRUE(icon && backup);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(*icon)));

    const std::optional<std::string> rows = demo.line_after("rows ");
    ASSERT_TRUE(rows) << "the rows never came";
    EXPECT_EQ(*rows, "100");
    // Nothing has waited for the process to end yet, so all 100 lines must be in the file by the
    // time the row count is printed.
    EXPECT_EQ(measurement_lines(QString::fromStdString(*backup)), 100);

    EXPECT_TRUE(killed_by_signal_9(demo.wait_status()));
    // SIGKILL cannot be caught, so the icon file has to be removed before the process is killed.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(*icon)));
}

TEST(DemoEndToEnd, TheCloseButtonEndsTheProcessAtOnce)
{
    QTemporaryDir folder;
    ChildProcess demo(TESMAR_DEMO_PATH, {"--backup-folder", folder.path().toStdString(), "--do", "close-window"});
    const std::optional<std::string> icon = demo.line_after("icon-file ");
    ASSERT_TRUE(icon);

    // The icon file is not looked for beforehand as in the download test: the script closes the
    // window straight away, so it may already be gone.
    EXPECT_TRUE(killed_by_signal_9(demo.wait_status()));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(*icon)));
}

// A logout, a shutdown or `kill` ends the program as File > Exit does, with status 0.
TEST(DemoEndToEnd, SigtermAfterADownloadEndsInOrderWithTheBackupWhole)
{
    QTemporaryDir folder;
    ChildProcess demo(TESMAR_DEMO_PATH,
        {"--backup-folder", folder.path().toStdString(), "--do", "press Acquire All Data", "--do", "wait-rows 100"});
    const std::optional<std::string> icon = demo.line_after("icon-file ");
    const std::optional<std::string> backup = demo.line_after("backup-file ");
    ASSERT_TRUE(icon && backup);
    ASSERT_TRUE(demo.line_after("rows ")) << "the rows never came";

    // The script has no closing step, so the demo runs on until this signal. The row count was
    // awaited first so that the download is complete.
    kill(demo.pid(), SIGTERM);
    EXPECT_TRUE(ended_in_order(demo.wait_status()));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(*icon)));
    EXPECT_EQ(measurement_lines(QString::fromStdString(*backup)), 100);
}

TEST(DemoEndToEnd, InterruptAndHangUpEndInOrderToo)
{
    for (const int signal_number : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal_number));
        QTemporaryDir folder;
        ChildProcess demo(TESMAR_DEMO_PATH, {"--backup-folder", folder.path().toStdString()});
        // Waiting for this line lets start-up get under way before the signal is sent. By default
        // both signals kill a process, and the status would then show a signal instead of exit 0.
        const std::optional<std::string> icon = demo.line_after("icon-file ");
        ASSERT_TRUE(icon);

        kill(demo.pid(), signal_number);
        EXPECT_TRUE(ended_in_order(demo.wait_status()));
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(*icon)));
    }
}

// No image is shipped, so the demo's meter is upgraded with one the demo makes: named as the
// link looks for a KLD-540C's, of a real image's size, and never among real images.
TEST(DemoEndToEnd, MakesItsOwnFirmwareImage)
{
    QTemporaryDir folder;
    ChildProcess demo(TESMAR_DEMO_PATH, {"--backup-folder", folder.path().toStdString(), "--do", "close-window"});
    const std::optional<std::string> image = demo.line_after("firmware-image ");
    ASSERT_TRUE(image);
    const QFileInfo written(QString::fromStdString(*image));

    EXPECT_EQ(written.fileName(), "KLD540C_3.16.bin");
    // The script closes the window at once, so the size may be read after the process has gone;
    // the image, unlike the icon, has to outlast it.
    EXPECT_EQ(written.size(), 107464);
    EXPECT_TRUE(written.absoluteFilePath().startsWith(QDir::tempPath())) << *image;
    EXPECT_TRUE(killed_by_signal_9(demo.wait_status()));
}

}

// Asked only for its help or its version, the program answers without a display and leaves no
// icon file in the temporary folder: it ended with status 134 and an empty icon file there.
TEST(ProgramWithoutADisplay, AnswersHelpAndVersionAndLeavesNoFile)
{
    struct Case {
        const char* option;
        const char* first_line_begins;
    };
    const Case cases[] = {{"--version", "tesmar-connect 2.0"}, {"--help", "Usage: "}, {"-v", "tesmar-connect 2.0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        QTemporaryDir temporary;
        ChildProcess program(TESMAR_PROGRAM_PATH, {c.option},
            {"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY=", "TMPDIR=" + temporary.path().toStdString()});
        EXPECT_TRUE(program.line_after(c.first_line_begins).has_value());
        EXPECT_TRUE(ended_in_order(program.wait_status()));
        EXPECT_EQ(
            QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    }
}
