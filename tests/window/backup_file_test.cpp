// The backup file: its name, its exact bytes, and what happens when it cannot be made or written.

#include "window/backup_file.h"
#include "tests/window/window_fixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

namespace {

// Runs the window against a fixture's meter, clock and temporary folder and compares the backup
// file byte by byte with what should be in it. Start-up makes the file empty; a download then
// appends a header block (description, time, blank line) and one line per new measurement. The
// failure tests spoil the folder, the header text or the room on disk. Those that go through the
// window expect one error box and no lost table rows, and end in expect_backups_stay_off, which
// runs one more download.
const char* const PROMPT = "Enter optional header information here";

// A file that cannot be opened gives the same empty array as an empty one, so a caller that must
// tell the two apart has to check for the file itself.
QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString recorded_on(const VirtualClock& clock) { return clock.local_now().toString("yyyy-MM-dd HH:mm:ss"); }

TEST(BackupFile, IsNamedAfterTheStartDateAndMadeEmptyAtStart)
{
    WindowFixture f;
    guiMain& w = f.start_program(f.folder.filePath("Tesmar/KLD-540C"));

    // The name and the label are compared as text, so the expected path needs the platform's own
    // separators. The date in it is the fixture clock's, not today's.
    const QString expected = QDir::toNativeSeparators(f.folder.filePath("Tesmar/KLD-540C/Backup 2024-03-09.csv"));
    EXPECT_EQ(w.backup_file().name(), expected);
    EXPECT_EQ(f.control<QLabel>("labelFileName")->text(), expected);
    EXPECT_TRUE(QFileInfo::exists(expected));
    EXPECT_EQ(QFileInfo(expected).size(), 0);
}

TEST(BackupFile, ABatchAppendsAHeaderBlockAndOneLinePerNewMeasurement)
{
    WindowFixture f;
    // The third measurement repeats the first one's time, 09:00:05, so it gets no line although
    // its reading is 1 and not 250. The last argument comes out as a power of ten: 7 is written as
    // 100 and 1 as 0.0001.
    f.meter.add_measurements({taken_at(0, 5, 250, 30, 7), taken_at(1, 0, 0.5, 600, 1), taken_at(0, 5, 1)});
    f.start_program();
    f.download();
    // The clock is virtual, so its reading just after the download still equals, to the second,
    // the time written in the header.
    const QString first_time = recorded_on(f.clock);

    f.meter.add_measurement(taken_at(2));
    f.download();
    const QString second_time = recorded_on(f.clock);

    // The leading newline is the empty description line of an untouched entry. The second block
    // follows the last measurement line directly and holds just the 09:02:00 measurement, not the
    // two already written.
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
        // A click empties the entry of its prompt; without it the typed text would be inserted
        // into the prompt.
        for (int k = 0; k < c.clicks; ++k)
            QTest::mouseClick(entry, Qt::LeftButton);
        entry->insert(QString::fromUtf8(c.typed));
        if (c.clicks == 0) {
            ASSERT_EQ(entry->text(), PROMPT);
        }
        f.download();

        EXPECT_EQ(f.backup_bytes().split('\n').first().toStdString(), c.first_line);
    }
}

// Backups are off: later batches still reach the table, and nothing more is written or reported.
void expect_backups_stay_off(WindowFixture& f, const QByteArray& file_bytes)
{
    // Counted first, because the caller has already provoked an error box and only a further one
    // would be wrong here.
    const std::size_t boxes = f.notices.boxes().size();
    f.meter.add_measurement(taken_at(40));
    f.download();
    // This tells whether backups are on, not whether the file is on disk: after a failed write it
    // is false while the bytes written earlier can still be read.
    EXPECT_FALSE(f.window->backup_file().exists());
    EXPECT_TRUE(f.table_rows().holds_date_time("2024-03-01 09:40:00"));
    // The parameter hides the function of the same name; it holds the bytes the file had when
    // backups went off.
    EXPECT_EQ(f.backup_bytes(), file_bytes);
    EXPECT_EQ(f.notices.boxes().size(), boxes);
}

TEST(BackupFile, AFolderOrFileThatCannotBeMadeTurnsBackupsOffAtStart)
{
    struct Case {
        const char* name;
        void (*spoil)(const QTemporaryDir& folder);
    };
    const Case cases[] = {
        {"a file where the folder belongs",
            [](const QTemporaryDir& folder) {
                // Opening for writing creates an empty file called Tesmar, so no folder of that
                // name can be made for the path below it.
                QFile blocker(folder.filePath("Tesmar"));
                ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
            }},
        {"a folder where the file belongs",
            [](const QTemporaryDir& folder) {
                ASSERT_TRUE(QDir(folder.path()).mkpath("Tesmar/KLD-540C/Backup 2024-03-09.csv"));
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f;
        f.meter.add_measurement(taken_at(0));
        // This has to come before start_program, which is where the folder and the file are made.
        c.spoil(f.folder);
        guiMain& w = f.start_program(f.folder.filePath("Tesmar/KLD-540C"));

        EXPECT_EQ(f.notices.boxes(),
            (std::vector<RecordedBox>{
                {BoxKind::error, "Failed to Create a Backup File", "No Backups will be Performed"}}));
        EXPECT_FALSE(w.backup_file().exists());
        EXPECT_TRUE(f.control<QLabel>("labelFileName")->text().endsWith("Backup 2024-03-09.csv"));
        f.download();
        EXPECT_EQ(f.rows(), 1);
        // Still the one box from start-up: the download fills the table without reporting the
        // missing backup again.
        EXPECT_EQ(f.notices.boxes().size(), 1u);
        expect_backups_stay_off(f, {});
    }
}

TEST(BackupFile, AHeaderThatCannotBeWrittenTurnsBackupsOff)
{
    WindowFixture f;
    f.meter.add_measurements({taken_at(0), taken_at(1)});
    f.start_program();
    QLineEdit* entry = f.control<QLineEdit>("enterDescription");
    QTest::mouseClick(entry, Qt::LeftButton);
    // A lone surrogate has no form in any code page.
    entry->setText(QString("Bay ") + QChar(0xD800));
    f.download();

    EXPECT_EQ(f.notices.boxes(),
        (std::vector<RecordedBox>{
            {BoxKind::error, "Failed to Write to the Backup File", "No Backups will be Performed"}}));
    EXPECT_EQ(f.rows(), 2);
    EXPECT_EQ(f.count_line(), "2 Measurements Received");
    // The file stays empty as start-up left it, so a header that fails also keeps the batch's two
    // measurement lines out.
    EXPECT_EQ(f.backup_bytes(), QByteArray());
    expect_backups_stay_off(f, {});
}

// Regular files may grow only to the given size while it lives: a write past it stops part-way,
// as on a full disk.
class FileSizeLimit {
public:
    // The limit is the whole size a file may reach, not the room left in it, so callers add the
    // bytes already there. It holds for the entire process, which is why they keep the object in a
    // small scope.
    explicit FileSizeLimit(qint64 bytes)
    {
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &previous_), 0);
        // Past the limit a write fails instead of ending the process.
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = previous_;
        // Only the soft limit is lowered. The hard one stays, so the destructor can raise the soft
        // limit again without special rights.
        limited.rlim_cur = static_cast<rlim_t>(bytes);
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    ~FileSizeLimit()
    {
        // The limit is lifted before the signal's old handling returns; the other way round, a
        // write in between could still end the process.
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previous_handler_);
    }

private:
    rlimit previous_{};
    void (*previous_handler_)(int) = nullptr;
};

TEST(BackupFile, AHeaderBlockCutShortIsTakenBack)
{
    QTemporaryDir folder;
    BackupFile backup(folder.path(), QDate(2024, 3, 9));
    ASSERT_TRUE(backup.append({"2024-03-01 09:00:00,1.00E+05,15,10,"}));
    const QByteArray before = file_bytes(backup.name());
    {
        // Twenty bytes do not hold the block: with the layout checked above, "Bay 4", the time
        // line and the blank line take 40. Part of it therefore reaches the file and has to be
        // removed again.
        const FileSizeLimit full(before.size() + 20);
        EXPECT_FALSE(backup.append(header_block("Bay 4", "2024-03-09 10:00:00")));
    }
    EXPECT_FALSE(backup.exists());
    EXPECT_EQ(file_bytes(backup.name()).toStdString(), before.toStdString());
}

TEST(BackupFile, ALineThatCannotBeWrittenTurnsBackupsOffAndKeepsTheBatch)
{
    WindowFixture f;
    f.meter.add_measurements({taken_at(0), taken_at(1), taken_at(2)});
    f.start_program();
    QCheckBox* auto_connect = f.control<QCheckBox>("chkAuto");
    auto_connect->click();
    // Only the length of this text is used, so its time need not match the one really written.
    const QByteArray header = "\nRecorded on: 2024-03-09 00:00:00\n\n";
    const QByteArray first_line = "2024-03-01 09:00:00,1.00E+05,15,10,\n";
    {
        // The disk fills up in the middle of the second measurement line.
        const FileSizeLimit full(header.size() + first_line.size() + 10);
        f.download();
    }

    EXPECT_EQ(f.notices.boxes(),
        (std::vector<RecordedBox>{
            {BoxKind::error, "Failed to Write to the Backup File", "Ensure File is not Already Open"}}));
    EXPECT_EQ(f.rows(), 3);
    EXPECT_EQ(f.exported.size(), 3u);
    auto_connect->click();
    const QByteArray written = f.backup_bytes();
    // The limit was 35 + 36 + 10 = 81 bytes, yet 71 remain: the ten bytes of the second line that
    // still fitted are taken back, and the file ends on a whole line.
    EXPECT_EQ(written.size(), header.size() + first_line.size()) << written.toStdString();
    EXPECT_TRUE(written.endsWith("\n\n" + first_line)) << written.toStdString();
    expect_backups_stay_off(f, written);
}

}
