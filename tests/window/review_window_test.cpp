// The review window: backup files read on a worker thread into the table and the plot, what was
// left out said once, zoom and selection between table and plot, and the session's review
// following the intake.

#include "window/review_window.h"
#include "window/review_windows.h"
#include "window/trend_chart_view.h"
#include "testbed/recording_notices.h"
#include "tests/window/window_fixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

constexpr int READ_BOUND_MS = 10'000;

Measurement taken_on(int day, int hour, double ohms, std::uint8_t voltage_code = 7)
{
    return {DateTime{2026, 11, day, hour, 0, 0}, ohms, 60, voltage_code};
}

QStringList lines_of(const std::vector<Measurement>& measurements)
{
    QStringList lines;
    for (const Measurement& measurement : measurements)
        lines << QString::fromStdString(measurement_line(measurement));
    return lines;
}

// Backup files in a folder of the test's own, written by the program's own backup writer.
struct BackupFolder {
    QTemporaryDir dir;

    QString write(QDate day, const std::vector<std::pair<QString, std::vector<Measurement>>>& blocks)
    {
        BackupFile file(dir.path(), day);
        for (const auto& [description, measurements] : blocks) {
            EXPECT_TRUE(file.append(header_block(description, day.toString(Qt::ISODate) + " 08:00:00")));
            EXPECT_TRUE(file.append_lines(lines_of(measurements)));
        }
        return file.name();
    }

    QString write_bytes(const QString& name, const QByteArray& bytes)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
};

struct ReviewFixture {
    BackupFolder backups;
    RecordingNotices notices;
    ReviewWindow window{ReviewSeams{&notices, backups.dir.path(), {}}};

    ReviewFixture() { window.show(); }

    void open(const QStringList& paths)
    {
        QSignalSpy shown(&window, &ReviewWindow::filesShown);
        window.open_files(paths);
        // Read on a worker thread: the window is not held meanwhile.
        EXPECT_EQ(window.cursor().shape(), Qt::WaitCursor);
        ASSERT_TRUE(shown.wait(READ_BOUND_MS));
        EXPECT_FALSE(window.testAttribute(Qt::WA_SetCursor));
    }

    QString cell(int row, ReviewTableModel::Column column) const
    {
        return window.rows().data(window.rows().index(row, column)).toString();
    }
};

TEST(ReviewWindow, OpeningFilesShowsTheirBlocksAndSaysOnceWhatWasLeftOut)
{
    ReviewFixture f;
    const QString written = f.backups.write(QDate(2026, 11, 2),
        {{"Motor 4 before rewind", {taken_on(2, 8, 2.0e9), taken_on(2, 9, 2.2e9)}},
            {"Motor 4 after rewind", {taken_on(2, 10, 8.5e10, 6)}}});
    const QString damaged = f.backups.write_bytes("Backup 2026-11-03.csv",
        "Pump 7\nRecorded on: 2026-11-03 08:00:00\n\n"
        "2026-11-03 08:00:00,4.70E+08,600,100,\n"
        "a line another program wrote\n"
        "2026-11-03 09:00:00,4.80E+08,600,1");  // cut short by a full disk
    const QString missing = f.backups.dir.filePath("Backup 2026-11-04.csv");

    f.open({written, damaged, missing});

    ASSERT_EQ(f.window.rows().rowCount(), 4);
    struct Row {
        int row;
        const char* date_time;
        const char* description;
        const char* recorded_on;
    };
    for (const Row& expected : {
             Row{0, "2026-11-02 08:00:00", "Motor 4 before rewind", "2026-11-02 08:00:00"},
             Row{1, "2026-11-02 09:00:00", "Motor 4 before rewind", "2026-11-02 08:00:00"},
             Row{2, "2026-11-02 10:00:00", "Motor 4 after rewind", "2026-11-02 08:00:00"},
             Row{3, "2026-11-03 08:00:00", "Pump 7", "2026-11-03 08:00:00"},
         }) {
        SCOPED_TRACE(expected.row);
        EXPECT_EQ(f.cell(expected.row, ReviewTableModel::DateTime), expected.date_time);
        EXPECT_EQ(f.cell(expected.row, ReviewTableModel::Description), expected.description);
        EXPECT_EQ(f.cell(expected.row, ReviewTableModel::RecordedOn), expected.recorded_on);
    }
    // One box for all the files, naming the damaged one and the missing one.
    const std::vector<RecordedBox> boxes = f.notices.boxes();
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].kind, BoxKind::warning);
    EXPECT_EQ(QString::fromStdString(boxes[0].text), reading_report(f.window.rows().review_data()).join('\n'));
    EXPECT_NE(boxes[0].text.find("2 lines of Backup 2026-11-03.csv"), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("Backup 2026-11-04.csv"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[0].text.find("Backup 2026-11-02.csv"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(f.window.status_line()->text(), "4 measurements, 2 lines left out, 1 file not read");

    // More files add to what is shown; a clean file raises no box.
    f.open({f.backups.write(QDate(2026, 11, 5), {{"Motor 4 a week on", {taken_on(5, 8, 9.0e10)}}})});
    ASSERT_EQ(f.window.rows().rowCount(), 5);
    EXPECT_EQ(f.cell(4, ReviewTableModel::Description), "Motor 4 a week on");
    EXPECT_EQ(f.notices.boxes().size(), 1U);
}

// What the session's review shows is what reading the day's backup file back gives: the same
// measurements under the same header blocks.
TEST(ReviewWindow, TheSessionReviewFollowsTheIntake)
{
    using namespace std::chrono_literals;
    WindowFixture f;
    f.ports.set_measurement_interval(2s);
    f.meter.add_measurements({taken_at(0), taken_at(1, 0, 3.3e8)});
    guiMain& w = f.start_program();
    f.download();
    ReviewWindow* session = w.review_windows().show_session();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->rows().rowCount(), 2);

    w.clear_search();
    w.enterDescription->setText("Motor 4 after rewind");
    w.chkAuto->click();
    f.tick();  // the start-streaming request
    for (int streamed = 0; streamed < 3; ++streamed) {
        f.tick();
        w.insert_data();
    }
    ASSERT_EQ(f.rows(), 5);
    ASSERT_EQ(session->rows().rowCount(), 5);
    EXPECT_EQ(session->rows().data(session->rows().index(4, ReviewTableModel::Description)).toString(),
        "Motor 4 after rewind");

    ReviewData from_file;
    read_backup_files({f.backup_path()}, from_file);
    const ReviewData& shown = session->rows().review_data();
    ASSERT_EQ(shown.measurements.size(), from_file.measurements.size());
    for (std::size_t k = 0; k < shown.measurements.size(); ++k) {
        SCOPED_TRACE(k);
        const ReviewMeasurement& a = shown.measurements[k];
        const ReviewMeasurement& b = from_file.measurements[k];
        EXPECT_EQ(measurement_line(a.measurement), measurement_line(b.measurement));
        ASSERT_EQ(a.block, b.block);
        EXPECT_EQ(shown.blocks[a.block].description, from_file.blocks[b.block].description);
        EXPECT_EQ(shown.blocks[a.block].recorded_on, from_file.blocks[b.block].recorded_on);
        EXPECT_EQ(shown.blocks[a.block].file, from_file.blocks[b.block].file);
    }

    // "Clear List" starts the session again; a window opened later shows what came since.
    w.clearButton->click();
    EXPECT_EQ(session->rows().rowCount(), 0);
    f.tick();
    w.insert_data();
    EXPECT_EQ(session->rows().rowCount(), 1);
    session->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ReviewWindow* reopened = w.review_windows().show_session();
    EXPECT_EQ(reopened->rows().rowCount(), 1);
    EXPECT_TRUE(f.notices.boxes().empty());
}

}
