// The backup file: its name, its exact bytes, and what happens when it cannot be made or written.

#include "tests/window/window_fixture.h"
#include "backup/backup_file.h"
#include "backup/backup_lines.h"
#include "backup/backup_reading.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QtTest/QTest>

#include <csignal>

namespace {

// Checks the backup at two levels: BackupFile alone in a temporary folder, and the whole window
// through WindowFixture, where download() brings in a batch and insert_data() runs the intake once
// more. Lines go in through append(); while the file cannot be written they are held, and retry()
// or a later intake run writes them. The failures are real ones, made by a file or folder in the
// way or by FileSizeLimit, and the obstacle is removed before the held lines are expected on disk.
// Expected texts include the header's time, so it has to be taken from the virtual clock before a
// further download moves it.
const char* const PROMPT = "Enter optional header information here";

// A file that is missing or cannot be opened reads as empty, just like an existing empty one, so a
// test that expects no bytes has to check existence separately.
QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives the time at the moment of the call, in the form of the header line. Call it after the
// download it belongs to and before the next one.
QString recorded_on(const VirtualClock& clock) { return clock.local_now().toString("yyyy-MM-dd HH:mm:ss"); }

// The bytes version 2.0.10 wrote for these blocks and lines, before the format moved into a module
// of its own: files written since read the same, and the reader takes them back whole.
TEST(BackupFile, WritesTheBytesEarlierVersionsWroteAndReadsThemBack)
{
    const QByteArray written_by_2_0_10 = "Bench 3 mat\n"
                                         "Recorded on: 2026-12-18 09:08:30\n"
                                         "\n"
                                         "2026-12-18 09:08:06,1.23E+05,60,100,\n"
                                         "2026-12-18 09:08:21,4.56E-01,15,0.0001,\n"
                                         "\n"
                                         "Recorded on: 2026-12-18 09:09:05\n"
                                         "\n"
                                         "2026-12-18 09:09:00,4.70E+11,600,10,\n"
                                         "Motor 7 winding U-V, \"after\" rewind; 20 \u00b0C\n"
                                         "Recorded on: 2026-12-18 09:10:00\n"
                                         "\n";
    QTemporaryDir folder;
    BackupFile file(folder.path(), QDate(2026, 12, 18));
    // The last field is a code, not the voltage itself: 7 is written as 100, 1 as 0.0001 and 6 as
    // 10. Values are written with three significant digits, so 123000.0 becomes 1.23E+05.
    const Measurement a{DateTime{2026, 12, 18, 9, 8, 6}, 123000.0, 60, 7};
    const Measurement b{DateTime{2026, 12, 18, 9, 8, 21}, 0.456, 15, 1};
    const Measurement c{DateTime{2026, 12, 18, 9, 9, 0}, 4.7e11, 600, 6};
    file.append(header_block("Bench 3 mat", "2026-12-18 09:08:30"));
    file.append({QString::fromStdString(measurement_line(a)), QString::fromStdString(measurement_line(b))});
    // A null description still takes up its line, so this block too is three lines long: an empty
    // one, the time and another empty one.
    file.append(header_block(QString(), "2026-12-18 09:09:05"));
    file.append({QString::fromStdString(measurement_line(c))});
    file.append(header_block("Motor 7 winding U-V, \"after\" rewind; 20 \u00b0C", "2026-12-18 09:10:00"));
    EXPECT_EQ(file_bytes(file.name()).toStdString(), written_by_2_0_10.toStdString());

    ReviewData read;
    read_backup_files({file.name()}, read);
    ASSERT_EQ(read.measurements.size(), 3u);
    EXPECT_EQ(measurement_line(read.measurements[2].measurement), "2026-12-18 09:09:00,4.70E+11,600,10,");
    ASSERT_EQ(read.blocks.size(), 3u);
    EXPECT_EQ(read.blocks[0].description.toStdString(), "Bench 3 mat");
    EXPECT_EQ(read.blocks[2].recorded_on.toStdString(), "2026-12-18 09:10:00");
    // The third description holds a comma, quotes and a semicolon; an empty list here means that
    // even this line was not passed over as unreadable.
    EXPECT_TRUE(read.skipped.empty());
}

TEST(BackupFile, IsNamedAfterTheStartDateAndMadeEmptyAtStart)
{
    WindowFixture f;
    guiMain& w = f.start_program(f.folder.filePath("Tesmar/KLD-540C"));

    // The fixture's clock starts on 9 March 2024, which gives the date in the name. Both name()
    // and the label use the platform's separators, so the expected path is converted as well.
    const QString expected = QDir::toNativeSeparators(f.folder.filePath("Tesmar/KLD-540C/Backup 2024-03-09.csv"));
    EXPECT_EQ(w.backup_file().name(), expected);
    EXPECT_EQ(f.control<QLabel>("labelFileName")->text(), expected);
    EXPECT_TRUE(QFileInfo::exists(expected));
    // Starting the program writes no header; the first block comes with the first batch.
    EXPECT_EQ(QFileInfo(expected).size(), 0);
}

TEST(BackupFile, ABatchAppendsAHeaderBlockAndOneLinePerNewMeasurement)
{
    WindowFixture f;
    // The third measurement has the first one's time, 09:00:05, but the value 1 instead of 250. It
    // does not count as new, so the first batch has two lines, not three.
    f.meter.add_measurements({taken_at(0, 5, 250, 30, 7), taken_at(1, 0, 0.5, 600, 1), taken_at(0, 5, 1)});
    f.start_program();
    f.download();
    const QString first_time = recorded_on(f.clock);

    f.meter.add_measurement(taken_at(2));
    f.download();
    const QString second_time = recorded_on(f.clock);

    // Both blocks open with an empty line because no description was entered. The second holds
    // 09:02:00 alone: measurements written by the first batch are not repeated.
    const QByteArray expected = QString(QString("\nRecorded on: ") + first_time
        + "\n\n"
          "2024-03-01 09:00:05,2.50E+02,30,100,\n"
          "2024-03-01 09:01:00,5.00E-01,600,0.0001,\n"
        + "\nRecorded on: " + second_time
        + "\n\n"
          "2024-03-01 09:02:00,1.00E+05,15,10,\n")
                                    .toUtf8();
    EXPECT_EQ(f.backup_bytes(), expected);
}

TEST(BackupFile, TheHeaderCarriesTheDescriptionAsItStands)
{
    struct Case {
        const char* name;
        int clicks;
        const char* typed;
        const char* first_line;
    };
    const Case cases[] = {
        // The entry shows its prompt, which is no description.
        {"never touched", 0, "", ""},
        {"cleared by a click", 1, "", ""},
        {"typed", 1, "Bay 4, cable 7 \xc2\xb5\xce\xa9", "Bay 4, cable 7 \xc2\xb5\xce\xa9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f;
        f.meter.add_measurement(taken_at(0));
        f.start_program();
        QLineEdit* entry = f.control<QLineEdit>("enterDescription");
        for (int k = 0; k < c.clicks; ++k)
            QTest::mouseClick(entry, Qt::LeftButton);
        entry->insert(QString::fromUtf8(c.typed));
        // Without a click the prompt must still be there as placeholder text, or the case would
        // not show that a visible prompt stays out of the file.
        if (c.clicks == 0) {
            ASSERT_EQ(entry->placeholderText(), PROMPT);
        }
        f.download();

        // The description is the block's first line, so the text before the first line break is
        // empty when there is none.
        EXPECT_EQ(f.backup_bytes().split('\n').first().toStdString(), c.first_line);
    }
}

// The line beside the backup frame's title.
QString backup_state(const WindowFixture& f) { return f.control<QLabel>("labelBackupState")->text(); }

// The first line, when there is one, must bring its own line break; an empty one makes the box
// start with the reason.
QString held_box_text(const QString& first_line, const QString& reason)
{
    return first_line + reason
        + ".\nMeasurements are held and written as soon as the backup file can be written again.";
}

TEST(BackupFile, AFolderOrFileThatCannotBeMadePausesBackupsUntilItCan)
{
    struct Case {
        const char* name;
        const char* in_the_way;  // under the test's folder
        bool is_folder;
        const char* reason;
    };
    // The first obstacle stops the folder from being made. The second leaves the folder in place
    // but puts a directory under the file's own name, so opening the file fails with the system's
    // error text.
    const Case cases[] = {
        {"a file where the folder belongs", "Tesmar", false, "The folder cannot be made"},
        {"a folder where the file belongs", "Tesmar/KLD-540C/Backup 2024-03-09.csv", true, "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f;
        f.meter.add_measurement(taken_at(0));
        const QString in_the_way = f.folder.filePath(c.in_the_way);
        if (c.is_folder) {
            ASSERT_TRUE(QDir().mkpath(in_the_way));
        } else {
            QFile blocker(in_the_way);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        const QString backup_folder = f.folder.filePath("Tesmar/KLD-540C");
        guiMain& w = f.start_program(backup_folder);
        const QString reason = c.reason;

        // The box appears at the start, before any measurement arrives. The later counts of one
        // box show that neither the paused download nor the resumption adds another.
        EXPECT_EQ(f.notices.boxes(),
            (std::vector<RecordedBox>{
                {BoxKind::error, "Failed to Create a Backup File", held_box_text("", reason).toStdString()}}));
        EXPECT_TRUE(w.backup_file().paused());
        EXPECT_TRUE(f.control<QLabel>("labelFileName")->text().endsWith("Backup 2024-03-09.csv"));
        f.download();
        EXPECT_EQ(f.rows(), 1);
        EXPECT_EQ(f.notices.boxes().size(), 1u);
        // The four lines are the header block's three (empty description, time, empty line) and
        // the one measurement.
        EXPECT_EQ(backup_state(f), "Backup paused: " + reason + ", 4 lines held");

        // Once the way is clear, the next run of the intake writes what was held.
        ASSERT_TRUE(c.is_folder ? QDir(in_the_way).removeRecursively() : QFile::remove(in_the_way));
        // No new measurement is needed: an intake run with nothing to add still tries the held
        // lines.
        w.insert_data();
        EXPECT_FALSE(w.backup_file().paused());
        EXPECT_EQ(backup_state(f), "Backup resumed: 4 held lines written");
        EXPECT_EQ(
            f.backup_text(), "\nRecorded on: " + recorded_on(f.clock) + "\n\n2024-03-01 09:00:00,1.00E+05,15,10,\n");
        EXPECT_EQ(f.notices.boxes().size(), 1u);
    }
}

TEST(BackupFile, ABackupFolderDeletedWhileStreamingIsMadeAgain)
{
    WindowFixture f;
    f.meter.add_measurement(taken_at(0));
    guiMain& w = f.start_program(f.folder.filePath("Tesmar/KLD-540C"));
    f.download();
    ASSERT_TRUE(QDir(f.folder.filePath("Tesmar")).removeRecursively());

    f.meter.add_measurement(taken_at(1));
    f.download();

    EXPECT_FALSE(w.backup_file().paused());
    // The new file holds the second batch only. The first was already written and went with the
    // deleted folder; lines are held only while they are unwritten.
    EXPECT_EQ(f.backup_text(), "\nRecorded on: " + recorded_on(f.clock) + "\n\n2024-03-01 09:01:00,1.00E+05,15,10,\n");
    EXPECT_TRUE(f.notices.boxes().empty());
}

TEST(BackupFile, CharactersWithoutAFormInTheCodePageAreWrittenAsQuestionMarks)
{
    WindowFixture f;
    f.meter.add_measurements({taken_at(0), taken_at(1)});
    f.start_program();
    QLineEdit* entry = f.control<QLineEdit>("enterDescription");
    QTest::mouseClick(entry, Qt::LeftButton);
    // A lone surrogate has no form in any code page.
    entry->setText(QString("Bay ") + QChar(0xD800) + " 4");
    f.download();

    EXPECT_TRUE(f.notices.boxes().empty());
    EXPECT_EQ(f.backup_text(),
        "Bay ? 4\nRecorded on: " + recorded_on(f.clock)
            + "\n\n2024-03-01 09:00:00,1.00E+05,15,10,\n2024-03-01 09:01:00,1.00E+05,15,10,\n");
}

// The lines are numbered from 0, so the content shows which ones were lost. With 100000 as the
// bound, 100005 lines go in, 0 to 4 are dropped, and the file runs from 5 to 100004.
TEST(BackupFile, TheHeldLinesAreBoundedAndTheOldestDroppedAreCounted)
{
    QTemporaryDir folder;
    QFile blocker(folder.filePath("Tesmar"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    BackupFile backup(folder.filePath("Tesmar/KLD-540C"), QDate(2024, 3, 9));
    ASSERT_TRUE(backup.paused());
    QStringList lines;
    for (qsizetype k = 0; k < MAX_HELD_LINES + 5; ++k)
        lines << QString::number(k);
    // The backup was paused from its construction, so holding more lines is no change of state,
    // even when some are dropped.
    EXPECT_EQ(backup.append(lines).kind, BackupChange::none);
    EXPECT_EQ(backup.held_lines(), MAX_HELD_LINES);
    EXPECT_EQ(backup.dropped_lines(), 5);

    ASSERT_TRUE(blocker.remove());
    const BackupChange resumed = backup.retry();
    EXPECT_EQ(resumed.kind, BackupChange::resumed);
    EXPECT_EQ(resumed.held_written, MAX_HELD_LINES);
    EXPECT_EQ(resumed.dropped, 5);
    EXPECT_EQ(backup.held_lines(), 0);
    const QByteArray written = file_bytes(backup.name());
    EXPECT_TRUE(written.startsWith("5\n6\n")) << written.left(20).toStdString();
    EXPECT_TRUE(written.endsWith("100004\n"));
}

// The cut line stays as it is and gets a line break before the first block. The second block
// follows directly, which shows that the break is added once and not before every append.
TEST(BackupFile, ALastLineCutByAnEarlierRunIsEndedBeforeTheNextBlock)
{
    QTemporaryDir folder;
    {
        QFile earlier(backup_file_path(folder.path(), QDate(2024, 3, 9)));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("2024-03-09 10:19:07,1.");
    }
    BackupFile backup(folder.path(), QDate(2024, 3, 9));
    backup.append(header_block("Bay 4", "2024-03-09 10:30:00"));
    backup.append(header_block("Bay 5", "2024-03-09 10:31:00"));

    EXPECT_EQ(file_bytes(backup.name()).toStdString(),
        "2024-03-09 10:19:07,1.\nBay 4\nRecorded on: 2024-03-09 10:30:00\n\n"
        "Bay 5\nRecorded on: 2024-03-09 10:31:00\n\n");
}

// Regular files may grow only to the given size while it lives: a write past it stops part-way,
// as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        // The old limit is read before anything is changed, as the destructor needs it to put
        // things back.
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &previous_), 0);
        // Past the limit a write fails instead of ending the process.
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = previous_;
        // Only the soft limit is lowered. The hard one stays, so an ordinary process may raise the
        // soft limit again in the destructor.
        limited.rlim_cur = static_cast<rlim_t>(bytes);
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    // The limit goes back before the handler: the other way round, a write past the limit could
    // still end the process in between.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previous_handler_);
    }

private:
    rlimit previous_{};
    void (*previous_handler_)(int) = nullptr;
};

// The first line takes 36 bytes, so the limit is 46. "Bay 4" and its line break use 6 of the 10
// bytes left, and the time line is cut after 4. Those 4 bytes must not remain in the file, or the
// retry would write the whole line behind its own beginning.
TEST(BackupFile, AWriteCutShortKeepsItsWholeLinesAndHoldsTheRest)
{
    QTemporaryDir folder;
    BackupFile backup(folder.path(), QDate(2024, 3, 9));
    backup.append({"2024-03-01 09:00:00,1.00E+05,15,10,"});
    const QByteArray before = file_bytes(backup.name());
    {
        // Room for the description's line and part of the next.
        const FileSizeLimit full(before.size() + 10);
        EXPECT_EQ(backup.append(header_block("Bay 4", "2024-03-09 10:00:00")).kind, BackupChange::paused);
    }
    EXPECT_EQ(file_bytes(backup.name()).toStdString(), before.toStdString() + "Bay 4\n");
    // The time line and the empty line that ends the block are held; the description is already on
    // disk and must not be written twice.
    EXPECT_EQ(backup.held_lines(), 2);

    const BackupChange resumed = backup.retry();
    EXPECT_EQ(resumed.kind, BackupChange::resumed);
    EXPECT_EQ(resumed.held_written, 2);
    EXPECT_EQ(
        file_bytes(backup.name()).toStdString(), before.toStdString() + "Bay 4\nRecorded on: 2024-03-09 10:00:00\n\n");
}

TEST(BackupFile, ADiskThatFillsMidBatchLosesNoLineOnceItHasRoomAgain)
{
    WindowFixture f;
    f.meter.add_measurements({taken_at(0), taken_at(1), taken_at(2)});
    f.start_program();
    QCheckBox* auto_connect = f.control<QCheckBox>("chkAuto");
    auto_connect->click();
    // Any time has the same length in this format, so a fixed one gives the right size: 35 bytes
    // for the header, 36 for the first line, and a limit of 81 that falls 10 bytes into the second
    // measurement.
    const std::size_t header_size = std::string("\nRecorded on: 2024-03-09 10:00:00\n\n").size();
    const std::string first_line = "2024-03-01 09:00:00,1.00E+05,15,10,\n";
    {
        // The disk fills up in the middle of the second measurement line.
        const FileSizeLimit full(static_cast<qint64>(header_size + first_line.size() + 10));
        f.download();
    }
    const std::string header = "\nRecorded on: " + recorded_on(f.clock).toStdString() + "\n\n";

    ASSERT_EQ(f.notices.boxes().size(), 1u);
    EXPECT_EQ(f.notices.boxes()[0].title, "Failed to Write to the Backup File");
    EXPECT_TRUE(f.notices.boxes()[0].text.starts_with("Ensure File is not Already Open\n"))
        << f.notices.boxes()[0].text;
    // A paused backup holds up nothing else: all three measurements still reach the table and the
    // streamed export.
    EXPECT_EQ(f.rows(), 3);
    EXPECT_EQ(f.exported.size(), 3u);
    auto_connect->click();
    EXPECT_EQ(f.backup_bytes().toStdString(), header + first_line);
    EXPECT_TRUE(backup_state(f).startsWith("Backup paused: ")) << backup_state(f).toStdString();
    EXPECT_TRUE(backup_state(f).endsWith(", 2 lines held")) << backup_state(f).toStdString();

    // The held lines continue the same block, so no second header appears between the first and
    // second measurements.
    f.window->insert_data();
    EXPECT_EQ(f.backup_bytes().toStdString(),
        header + first_line + "2024-03-01 09:01:00,1.00E+05,15,10,\n2024-03-01 09:02:00,1.00E+05,15,10,\n");
    EXPECT_EQ(backup_state(f), "Backup resumed: 2 held lines written");
    EXPECT_EQ(f.notices.boxes().size(), 1u);
}

}
