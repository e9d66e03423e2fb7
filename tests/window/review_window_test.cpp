// The review window: backup files read on a worker thread into the table and the plot, what was
// left out said once, zoom and selection between table and plot, and the session's review
// following the intake.

#include "tests/window/window_fixture.h"
#include "testbed/recording_notices.h"
#include "testbed/windows_skip.h"
#include "testbed/workbook_rows.h"
#include "window/limits_editor.h"
#include "window/review_window.h"
#include "window/review_windows.h"
#include "window/statistics_table.h"
#include "window/trend_chart_view.h"
#include "review/trend_chart.h"
#include "backup/backup_lines.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCategoryAxis>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int READ_BOUND_MS = 10'000;
constexpr int PDF_TEXT_BOUND_MS = 60'000;
constexpr int REPORT_BOUND_MS = 60'000;

// The report's text as poppler's pdftotext reads it.
QString pdf_text(const QString& path)
{
    QProcess process;
    process.start("pdftotext", {"-enc", "UTF-8", path, "-"});
    if (!process.waitForFinished(PDF_TEXT_BOUND_MS) || process.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed (poppler-utils installed?): "
                      << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Saves a report and waits for the outcome: true when it was written.
bool report_written(ReviewWindow& window, const QString& path, const QString& title)
{
    QSignalSpy finished(&window, &ReviewWindow::reportFinished);
    if (!window.save_report(path, title) || !finished.wait(REPORT_BOUND_MS))
        return false;
    return finished.front().front().toBool();
}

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
            file.append(header_block(description, day.toString(Qt::ISODate) + " 08:00:00"));
            file.append(lines_of(measurements));
            EXPECT_FALSE(file.paused()) << file.paused_reason().toStdString();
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
    ReviewWindow window{
        ReviewSeams{.notices = &notices, .backup_folder = backups.dir.path(), .limit_settings_file = limits_file()}};

    // The test's own, never the user's settings.
    QString limits_file() const { return backups.dir.filePath("limits.ini"); }

    ReviewFixture() { window.show(); }

    void open(const QStringList& paths)
    {
        QSignalSpy shown(&window, &ReviewWindow::filesShown);
        window.open_files(paths);
        // Read on a worker thread: the window is not held meanwhile.
        EXPECT_EQ(window.cursor().shape(), Qt::WaitCursor);
        ASSERT_TRUE(shown.wait(READ_BOUND_MS));
        EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
    }

    QString cell(int row, ReviewTableModel::Column column) const
    {
        return window.rows().data(window.rows().index(row, column)).toString();
    }

    // One file of `count` measurements an hour apart, every third at 10 V, the others at 100 V.
    void open_hourly(int count)
    {
        std::vector<Measurement> measurements;
        for (int k = 0; k < count; ++k)
            measurements.push_back({DateTime::from_qt(QDateTime(QDate(2026, 11, 1), QTime(0, 0)).addSecs(3600 * k)),
                1.0e9 * (1 + k % 7), 60, static_cast<std::uint8_t>(k % 3 == 0 ? 6 : 7)});
        open({backups.write(QDate(2026, 11, 1), {{"Motor 4", measurements}})});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
    }

    TrendChart& chart() const { return *window.chart_view()->trend_chart(); }
    QWidget* plot() const { return window.chart_view()->viewport(); }

    // Where a measurement's point is drawn, in the plot's widget.
    QPoint point_of(std::uint8_t voltage_code, int point) const
    {
        QLineSeries* series = chart().voltage_series(voltage_code);
        const QPointF in_chart = chart().mapToPosition(series->at(point), series);
        return window.chart_view()->mapFromScene(chart().mapToScene(in_chart));
    }

    std::vector<int> selected_rows() const
    {
        std::vector<int> rows;
        for (const QModelIndex& row : window.table()->selectionModel()->selectedRows())
            rows.push_back(row.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    QAction* entry(const QString& text) const
    {
        for (QAction* menu : window.menuBar()->actions())
            for (QAction* action : menu->menu()->actions())
                if (action->text() == text)
                    return action;
        return nullptr;
    }
};

std::pair<QDateTime, QDateTime> time_range(const TrendChart& chart)
{
    return {chart.time_axis()->min(), chart.time_axis()->max()};
}

// A zoomed view's time ticks fall on whole seconds (not on Qt's "10:46:48.731"), and no resistance
// label lies outside the range shown, where it was drawn beyond the plot.
void expect_whole_ticks_and_labels_inside(const TrendChart& chart)
{
    QCategoryAxis* resistance = chart.resistance_axis();
    EXPECT_FALSE(resistance->categoriesLabels().isEmpty());
    for (const QString& label : resistance->categoriesLabels()) {
        EXPECT_GE(resistance->endValue(label), resistance->min()) << label.toStdString();
        EXPECT_LE(resistance->endValue(label), resistance->max()) << label.toStdString();
    }
    const qint64 first = chart.time_axis()->min().toMSecsSinceEpoch();
    const qint64 span = chart.time_axis()->max().toMSecsSinceEpoch() - first;
    const int intervals = chart.time_axis()->tickCount() - 1;
    EXPECT_EQ(first % 1000, 0);
    EXPECT_EQ(span % intervals, 0);
    EXPECT_EQ(span / intervals % 1000, 0);
}

QList<int> selected_points(const TrendChart& chart, std::uint8_t voltage_code)
{
    QList<int> points = chart.voltage_series(voltage_code)->selectedPoints();
    std::sort(points.begin(), points.end());
    return points;
}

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
    EXPECT_NE(boxes[0].text.find("2 lines of Backup 2026-11-03.csv are not measurements and were left out\n"
                                 "  line 5: it has 1 field where a measurement has 4\n"
                                 "  line 6: it has no comma after the voltage, as the file's other lines have: a "
                                 "write was cut short"),
        std::string::npos)
        << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("Backup 2026-11-04.csv"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[0].text.find("Backup 2026-11-02.csv"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(f.window.status_line()->text(), "4 measurements, 2 lines left out, 1 file not read");

    // More files add to what is shown; a clean file raises no box.
    f.open({f.backups.write(QDate(2026, 11, 5), {{"Motor 4 a week on", {taken_on(5, 8, 9.0e10)}}})});
    ASSERT_EQ(f.window.rows().rowCount(), 5);
    EXPECT_EQ(f.cell(4, ReviewTableModel::Description), "Motor 4 a week on");
    EXPECT_EQ(f.notices.boxes().size(), 1U);
}

// The window's backup file as it is written: a block for each streamed measurement, blocks with
// nothing under them, and "Clear List" then "Acquire All Data" writing the meter's memory again.
TEST(ReviewWindow, ShowsEachMeasurementOnceAndSaysHowManyDoublesWereLeftOut)
{
    ReviewFixture f;
    const Measurement first = taken_on(2, 8, 2.0e9);
    const Measurement second = taken_on(2, 9, 2.2e9, 6);
    const Measurement third = taken_on(2, 10, 8.5e10);
    f.open({f.backups.write(QDate(2026, 11, 2),
        {{"Motor 4", {first}}, {"Motor 4", {second}}, {"Motor 4", {}},
            {"Enter optional header information here", {first, second, third}}})});

    struct Row {
        const char* date_time;
        const char* description;
    };
    const auto expect_rows = [&f](const std::vector<Row>& rows) {
        ASSERT_EQ(f.window.rows().rowCount(), static_cast<int>(rows.size()));
        for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(f.cell(row, ReviewTableModel::DateTime), rows[row].date_time);
            EXPECT_EQ(f.cell(row, ReviewTableModel::Description), rows[row].description);
        }
    };
    expect_rows({{"2026-11-02 08:00:00", "Motor 4"}, {"2026-11-02 09:00:00", "Motor 4"},
        {"2026-11-02 10:00:00", "Enter optional header information here"}});
    EXPECT_EQ(f.window.status_line()->text(), "3 measurements, 2 doubles left out");
    EXPECT_EQ(f.window.status_line()->toolTip(),
        "2 measurements stood twice (the same date and time, resistance, period and voltage) and were taken once\n"
        "  2026-11-02 08:00:00,2.00E+09,60,100, again in Backup 2026-11-02.csv\n"
        "  2026-11-02 09:00:00,2.20E+09,60,10, again in Backup 2026-11-02.csv");
    EXPECT_EQ(f.chart().voltage_series(7)->count() + f.chart().voltage_series(6)->count(), 3);

    // The next day's download holds them all again, and one new.
    f.open({f.backups.write(QDate(2026, 11, 3), {{"Motor 4", {first, second, third, taken_on(3, 8, 9.0e10)}}})});
    expect_rows({{"2026-11-02 08:00:00", "Motor 4"}, {"2026-11-02 09:00:00", "Motor 4"},
        {"2026-11-02 10:00:00", "Enter optional header information here"}, {"2026-11-03 08:00:00", "Motor 4"}});
    EXPECT_EQ(f.window.status_line()->text(), "4 measurements, 5 doubles left out");

    // A row's point is still its own: the last at 100 V is row 3.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
    QCoreApplication::processEvents();
    QTest::mouseClick(f.plot(), Qt::LeftButton, {}, f.point_of(7, 2));
    EXPECT_EQ(f.selected_rows(), std::vector<int>{3});
    const QItemSelection row(f.window.rows().index(2, 0), f.window.rows().index(2, 0));
    f.window.table()->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(selected_points(f.chart(), 7), QList<int>{1});
}

// The statistics table's lines, "Bench 3 mat | 3 | ... | within".
std::vector<std::string> statistics_of(const ReviewWindow& window)
{
    const StatisticsTable& table = *window.statistics();
    std::vector<std::string> lines;
    for (int row = 0; row < table.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < StatisticsTable::COLUMN_COUNT; ++column)
            cells << table.item(row, column)->text();
        lines.push_back(cells.join(" | ").toStdString());
    }
    return lines;
}

std::vector<std::string> limit_line_names(const TrendChart& chart)
{
    std::vector<std::string> names;
    for (const LimitLine& line : chart.limit_lines())
        names.push_back(line.name.toStdString());
    return names;
}

// As the operator does it: the object and the kind chosen, both fields typed, Enter in the last.
void set_limits(LimitsEditor& editor, const char* object, const char* kind, const char* lower, const char* upper)
{
    editor.object_box()->setCurrentIndex(editor.object_box()->findText(object));
    const int kind_index = editor.kind_box()->findText(kind);
    ASSERT_GE(kind_index, 0) << kind;
    editor.kind_box()->setCurrentIndex(kind_index);
    emit editor.kind_box()->activated(kind_index);
    if (!editor.lower_field()->isEnabled())
        return;
    QLineEdit* last = editor.upper_field()->isEnabled() ? editor.upper_field() : editor.lower_field();
    editor.lower_field()->setText(lower);
    if (last == editor.upper_field())
        editor.upper_field()->setText(upper);
    last->setFocus();
    QTest::keyClick(last, Qt::Key_Return);
}

// A locale with a decimal comma, for one test.
struct GermanNumbers {
    GermanNumbers() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~GermanNumbers() { QLocale::setDefault(QLocale::c()); }
};

TEST(ReviewWindow, LimitsSetForAnObjectOrForAllJudgeItsMeasurementsAndAreKeptOrRefusedWithTheReason)
{
    GermanNumbers german;
    ReviewFixture f;
    f.open({f.backups.write(QDate(2026, 11, 2),
        {{"Bench 3 mat", {taken_on(2, 8, 1e5), taken_on(2, 9, 1e7), taken_on(2, 10, 2e12)}},
            {"Motor 7", {taken_on(2, 11, 5e9), taken_on(2, 12, 4e8)}}})});
    LimitsEditor& editor = *f.window.limits_editor();

    struct Step {
        const char* object;
        const char* kind;
        const char* lower;
        const char* upper;
        const char* problem;
        const char* source;
        std::vector<const char*> within;  // all in view, Bench 3 mat, Motor 7
        std::vector<std::string> lines;
        int crosses;
    };
    const Step steps[] = {
        {"All objects", "Limits in ohms", "1e6", "1e10", "", "", {"3", "1", "2"},
            {"lower limit 1.00E+06 \u03A9", "upper limit 1.00E+10 \u03A9"}, 2},
        {"All objects", "Limits in ohms", "1.5e4", "1e10",
            "Not taken: the lower limit '1.5e4' is not a number of ohms such as 1E4 or 2,5E6.", "", {"3", "1", "2"},
            {"lower limit 1.00E+06 \u03A9", "upper limit 1.00E+10 \u03A9"}, 2},
        {"Bench 3 mat", "Limits in ohms", "1,5e4", "", "", "", {"5", "3", "2"}, {"lower limit 1.50E+04 \u03A9"}, 0},
        {"Motor 7", "Insulation: at least", "1e9", "", "",
            "Source: the least insulation resistance the equipment's standard or maker sets", {"4", "3", "1"},
            {"lower limit 1.00E+09 \u03A9"}, 1},
        {"Motor 7", "ESD material classes", "", "", "", "Source: ANSI/ESD S541", {"5", "3", "dissipative 2"},
            {"conductive | dissipative at 1.00E+04 \u03A9", "dissipative | insulative at 1.00E+11 \u03A9"}, 0},
        {"Bench 3 mat", "Limits in ohms", "2e12", "1e6",
            "Not taken: the lower limit 2.00E+12 ohms is above the upper limit 1.00E+06 ohms.", "",
            {"5", "3", "dissipative 2"}, {"lower limit 1.50E+04 \u03A9"}, 0},
        {"Bench 3 mat", "As for all objects", "", "", "", "", {"3", "1", "dissipative 2"},
            {"lower limit 1.00E+06 \u03A9", "upper limit 1.00E+10 \u03A9"}, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.object) + ", " + step.kind + " '" + step.lower + "' '" + step.upper + "'");
        set_limits(editor, step.object, step.kind, step.lower, step.upper);
        EXPECT_EQ(editor.problem_label()->text(), step.problem);
        EXPECT_EQ(editor.source_label()->text(), step.source);
        const std::vector<std::string> lines = statistics_of(f.window);
        ASSERT_EQ(lines.size(), 3U);
        for (std::size_t row = 0; row < lines.size(); ++row)
            EXPECT_TRUE(lines[row].ends_with(std::string(" | ") + step.within[row])) << lines[row];
        EXPECT_EQ(limit_line_names(f.chart()), step.lines);
        EXPECT_EQ(f.chart().outside_series() ? f.chart().outside_series()->count() : 0, step.crosses);
    }
    // An object that takes limits of its own starts from those for all; a refused limit is left in its
    // field, for the operator to mend.
    set_limits(editor, "Bench 3 mat", "Limits in ohms", "1e7", "1e6");
    EXPECT_EQ(editor.lower_field()->text(), "1e7");
    EXPECT_EQ(editor.problem_label()->text(),
        "Not taken: the lower limit 1.00E+07 ohms is above the upper limit 1.00E+06 ohms.");

    // Kept in the settings by description, and a new window takes them.
    QSettings kept(f.limits_file(), QSettings::IniFormat);
    EXPECT_EQ(kept.value("Review limits/all objects").toString(), "limits 1000000..10000000000");
    EXPECT_EQ(kept.value("Review limits/objects/Motor%207").toString(), "esd");
    EXPECT_EQ(kept.value("Review limits/objects/Bench%203%20mat").toString(), "limits 1000000..10000000000");
    ReviewWindow again(ReviewSeams{.notices = &f.notices, .limit_settings_file = f.limits_file()});
    QSignalSpy shown(&again, &ReviewWindow::filesShown);
    again.open_files({f.backups.dir.filePath("Backup 2026-11-02.csv")});
    ASSERT_TRUE(shown.wait(READ_BOUND_MS));
    EXPECT_EQ(statistics_of(again),
        (std::vector<std::string>{"All in view | 5 | 1.00E+05 | 2.00E+12 | 3.31E+08 | 2.76 | 3",
            "Bench 3 mat | 3 | 1.00E+05 | 2.00E+12 | 1.26E+08 | 3.77 | 1",
            "Motor 7 | 2 | 4.00E+08 | 5.00E+09 | 1.41E+09 | 0.78 | dissipative 2"}));
}

TEST(ReviewWindow, TheStatisticsFollowTheZoomAndTheLimitsTheTablesCurrentRow)
{
    ReviewFixture f;
    f.open_hourly(48);
    f.open({f.backups.write(QDate(2026, 11, 3), {{"Pump 2", {taken_on(3, 8, 3e8)}}})});
    EXPECT_EQ(statistics_of(f.window),
        (std::vector<std::string>{"All in view | 49 | 3.00E+08 | 7.00E+09 | 3.17E+09 | 0.31 | 49",
            "Motor 4 | 48 | 1.00E+09 | 7.00E+09 | 3.33E+09 | 0.28 | 48",
            "    at 10 V | 16 | 1.00E+09 | 7.00E+09 | 3.17E+09 | 0.30 | 16",
            "    at 100 V | 32 | 1.00E+09 | 7.00E+09 | 3.41E+09 | 0.27 | 32",
            "Pump 2 | 1 | 3.00E+08 | 3.00E+08 | 3.00E+08 |  | 1"}));

    // A zoom over the first day, the plot's whole height: the first 24 measurements.
    const QRectF area = f.chart().plotArea();
    const auto in_view = [&f](QPointF at) { return f.window.chart_view()->mapFromScene(f.chart().mapToScene(at)); };
    const double hour = area.width() / (time_range(f.chart()).first.secsTo(time_range(f.chart()).second) / 3600.0);
    const double first_hour = area.left()
        + hour * (time_range(f.chart()).first.secsTo(QDateTime(QDate(2026, 11, 1), QTime(0, 0))) / 3600.0);
    QTest::mousePress(f.plot(), Qt::LeftButton, {}, in_view({first_hour - hour / 2, area.top() + 1}));
    QTest::mouseMove(f.plot(), in_view({first_hour + 23.5 * hour, area.bottom() - 1}));
    QTest::mouseRelease(f.plot(), Qt::LeftButton, {}, in_view({first_hour + 23.5 * hour, area.bottom() - 1}));
    ASSERT_TRUE(f.window.chart_view()->zoomed());
    // The time axis ends on whole units, so it may take in a measurement more than the drag did.
    const auto [from, to] = time_range(f.chart());
    int shown = 0;
    for (int row = 0; row < f.window.rows().rowCount(); ++row) {
        const QDateTime at = QDateTime::fromString(f.cell(row, ReviewTableModel::DateTime), "yyyy-MM-dd HH:mm:ss");
        shown += at >= from && at <= to ? 1 : 0;
    }
    EXPECT_GE(shown, 24);
    EXPECT_LE(shown, 26);
    const std::vector<std::string> zoomed = statistics_of(f.window);
    ASSERT_EQ(zoomed.size(), 4U);
    EXPECT_TRUE(zoomed[0].starts_with("All in view | " + std::to_string(shown) + " | ")) << zoomed[0];
    EXPECT_TRUE(zoomed[1].starts_with("Motor 4 | " + std::to_string(shown) + " | ")) << zoomed[1];
    f.entry("&Reset Zoom")->trigger();
    EXPECT_TRUE(statistics_of(f.window)[0].starts_with("All in view | 49 | "));

    // The table's current row names the object whose limits are shown and set.
    f.window.table()->selectionModel()->setCurrentIndex(
        f.window.rows().index(48, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(f.window.limits_editor()->object_box()->currentText(), "Pump 2");
    EXPECT_EQ(f.window.statistics()->currentRow(), 4);
}

// Each control beside the table is reached from the keyboard: by its Alt letter, and by Tab in the
// order they stand.
// Saves a workbook and waits for the outcome: true when it was written.
bool workbook_written(ReviewWindow& window, const QString& path)
{
    QSignalSpy finished(&window, &ReviewWindow::workbookFinished);
    if (!window.save_workbook(path) || !finished.wait(REPORT_BOUND_MS))
        return false;
    return finished.front().front().toBool();
}

// Each object as the operator set it in the window, on a worker thread that reads no settings.
TEST(ReviewWindow, AWorkbookJudgesEachObjectByTheSettingTheWindowShows)
{
    ReviewFixture f;
    f.open({f.backups.write(QDate(2026, 11, 2),
        {{"Bench 3 mat", {taken_on(2, 8, 1e5), taken_on(2, 9, 1e7)}}, {"Motor 7", {taken_on(2, 11, 5e9)}},
            {"Floor", {taken_on(2, 12, 2e3)}}})});
    set_limits(*f.window.limits_editor(), "All objects", "Limits in ohms", "1e6", "");
    set_limits(*f.window.limits_editor(), "Motor 7", "ESD material classes", "", "");
    const QString path = f.backups.dir.filePath("Review.xlsx");

    ASSERT_TRUE(workbook_written(f.window, path));

    EXPECT_TRUE(f.notices.boxes().empty());
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.read(4), QByteArray("PK\x03\x04", 4));
    SKIP_ON_WINDOWS("the workbook is read back with unzip, a Linux program");
    EXPECT_EQ(sheet_texts(path, 1),
        (std::vector<std::string>{
            "Date and Time | Resistance (\u03A9) | Electrification Period (s) | Test Voltage (V) | Object | Verdict "
            "or Class",
            "Bench 3 mat | below", "Bench 3 mat | within", "Motor 7 | dissipative", "Floor | below"}));
}

// A name typed without its ending gets it in the dialog, which then asks before it replaces the
// file of that name: the ending added after the dialog replaced "Review.xlsx" unasked.
TEST(ReviewWindow, SavingUnderTheNameOfAFileThatIsThereAsksFirst)
{
    ReviewFixture f;
    f.open_hourly(3);
    const QString earlier = f.backups.write_bytes("Review.xlsx", "an earlier workbook");
    QString question;
    // The dialog and its question are modal: answered from the event loop they run.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no file dialog";
            return;
        }
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        name->setText(f.backups.dir.filePath("Review"));
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                question = box->text();
                box->done(QMessageBox::No);
            }
            QTimer::singleShot(0, [] {
                if (auto* still_open = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
                    still_open->reject();
            });
        });
        QTest::keyClick(name, Qt::Key_Return);
    });

    f.window.ask_where_to_save_workbook();

    EXPECT_TRUE(question.contains("Review.xlsx already exists")) << question.toStdString();
    QFile file(earlier);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "an earlier workbook");
}

TEST(ReviewWindow, AWorkbookThatCannotBeWrittenSaysWhy)
{
    ReviewFixture f;
    f.open_hourly(3);
    const QString path = f.backups.dir.filePath("no such folder/Review.xlsx");

    EXPECT_FALSE(workbook_written(f.window, path));

    const std::vector<RecordedBox> boxes = f.notices.boxes();
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].kind, BoxKind::error);
    EXPECT_EQ(boxes[0].title, "Save Workbook");
    EXPECT_NE(boxes[0].text.find("could not be written"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(f.window.cursor().shape(), Qt::ArrowCursor);
}

TEST(ReviewWindow, TheLimitsAreReachedByTheirAltLettersAndByTab)
{
    ReviewFixture f;
    f.open_hourly(4);
    f.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    LimitsEditor& editor = *f.window.limits_editor();
    // Limits of its own, so the fields are open to it when the table's current row names it.
    set_limits(editor, "Motor 4", "Limits in ohms", "1e6", "");
    struct Key {
        Qt::Key letter;
        QWidget* focus;
    };
    for (const Key& key : {Key{Qt::Key_O, editor.object_box()}, Key{Qt::Key_J, editor.kind_box()},
             Key{Qt::Key_L, editor.lower_field()}, Key{Qt::Key_U, editor.upper_field()}}) {
        SCOPED_TRACE(key.focus->objectName().toStdString());
        QTest::keyClick(&f.window, key.letter, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), key.focus);
    }
    f.window.table()->setFocus();
    for (QWidget* next : std::vector<QWidget*>{f.window.statistics(), editor.object_box(), editor.kind_box(),
             editor.lower_field(), editor.upper_field()}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
}

TEST(ReviewWindow, IsTitledByTheFilesItShows)
{
    ReviewFixture f;
    EXPECT_EQ(f.window.windowTitle(), "Review");
    f.open({f.backups.write(QDate(2026, 11, 2), {{"Motor 4", {taken_on(2, 8, 2.0e9)}}})});
    EXPECT_EQ(f.window.windowTitle(), "Backup 2026-11-02.csv");
    f.open({f.backups.write(QDate(2026, 11, 3), {{"Motor 4", {taken_on(3, 8, 2.0e9)}}}),
        f.backups.write(QDate(2026, 11, 4), {{"Motor 4", {taken_on(4, 8, 2.0e9)}}})});
    EXPECT_EQ(f.window.windowTitle(), "Backup 2026-11-02.csv and 2 more");
}

TEST(ReviewWindow, DraggingARectangleZoomsInAndEachStepGoesBack)
{
    ReviewFixture f;
    f.open_hourly(48);
    const auto whole = time_range(f.chart());
    const QPoint middle = f.window.chart_view()->mapFromScene(f.chart().mapToScene(f.chart().plotArea().center()));

    // A click that moves less than a drag does not zoom.
    QTest::mouseClick(f.plot(), Qt::LeftButton, {}, middle);
    EXPECT_FALSE(f.window.chart_view()->zoomed());

    const auto drag = [&f](QPoint from, QPoint to) {
        QTest::mousePress(f.plot(), Qt::LeftButton, {}, from);
        QTest::mouseMove(f.plot(), to);
        QTest::mouseRelease(f.plot(), Qt::LeftButton, {}, to);
    };
    drag(middle - QPoint(80, 40), middle + QPoint(80, 40));
    const auto first_zoom = time_range(f.chart());
    EXPECT_GT(first_zoom.first, whole.first);
    EXPECT_LT(first_zoom.second, whole.second);
    expect_whole_ticks_and_labels_inside(f.chart());
    drag(middle - QPoint(20, 20), middle + QPoint(20, 20));
    EXPECT_GT(time_range(f.chart()).first, first_zoom.first);
    EXPECT_LT(time_range(f.chart()).second, first_zoom.second);

    expect_whole_ticks_and_labels_inside(f.chart());

    QTest::mouseClick(f.plot(), Qt::RightButton, {}, middle);
    EXPECT_EQ(time_range(f.chart()), first_zoom);
    QAction* zoom_back = f.entry("Zoom &Back");
    ASSERT_NE(zoom_back, nullptr);
    ASSERT_TRUE(zoom_back->isEnabled());
    zoom_back->trigger();
    EXPECT_EQ(time_range(f.chart()), whole);
    EXPECT_FALSE(zoom_back->isEnabled());
    EXPECT_FALSE(f.entry("&Reset Zoom")->isEnabled());

    // A measurement that comes in while zoomed leaves the view where it is; the whole then holds it.
    drag(middle - QPoint(80, 40), middle + QPoint(80, 40));
    const auto zoomed_in = time_range(f.chart());
    ReviewData later;
    later.measurements = {{taken_on(20, 8, 1.0e9), ReviewMeasurement::NO_BLOCK}};
    f.window.add_measurements(later);
    EXPECT_EQ(time_range(f.chart()), zoomed_in);
    f.entry("&Reset Zoom")->trigger();
    EXPECT_GT(time_range(f.chart()).second, whole.second);
}

TEST(ReviewWindow, RowsSelectedInTheTableAreMarkedInThePlotAndAClickedPointSelectsItsRow)
{
    ReviewFixture f;
    f.open_hourly(300);
    constexpr std::uint8_t AT_10_V = 6;
    constexpr std::uint8_t AT_100_V = 7;

    // Rows 3 and 4: the second point at 10 V and the third at 100 V.
    const QItemSelection rows(f.window.rows().index(3, 0), f.window.rows().index(4, 0));
    f.window.table()->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(selected_points(f.chart(), AT_10_V), QList<int>{1});
    EXPECT_EQ(selected_points(f.chart(), AT_100_V), QList<int>{2});

    // The last 10 V point is row 297, far below what the table shows.
    QTest::mouseClick(f.plot(), Qt::LeftButton, {}, f.point_of(AT_10_V, 99));
    EXPECT_EQ(f.selected_rows(), std::vector<int>{297});
    EXPECT_EQ(selected_points(f.chart(), AT_10_V), QList<int>{99});
    EXPECT_TRUE(selected_points(f.chart(), AT_100_V).isEmpty());
    const QRect shown = f.window.table()->viewport()->rect();
    EXPECT_TRUE(shown.intersects(f.window.table()->visualRect(f.window.rows().index(297, 0))));
}

TEST(ReviewWindow, ThePlotIsSavedAsPngOrSvgAndAFailureIsSaid)
{
    ReviewFixture f;
    f.open_hourly(20);
    const QDir out(f.backups.dir.path());

    ASSERT_TRUE(f.window.save_picture(out.filePath("plot.png")));
    const QImage png(out.filePath("plot.png"));
    EXPECT_EQ(png.size(), f.window.chart_view()->size());
    ASSERT_TRUE(f.window.save_picture(out.filePath("plot.svg")));
    EXPECT_TRUE(QSvgRenderer(out.filePath("plot.svg")).isValid());
    EXPECT_TRUE(f.notices.boxes().empty());

    const QString nowhere = out.filePath("no such folder/plot.png");
    EXPECT_FALSE(f.window.save_picture(nowhere));
    EXPECT_FALSE(QFile::exists(nowhere));
    const std::vector<RecordedBox> boxes = f.notices.boxes();
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].kind, BoxKind::error);
    EXPECT_EQ(boxes[0].title, "Save Picture");
    EXPECT_FALSE(boxes[0].text.empty());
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
    EXPECT_EQ(session->windowTitle(), "Plot of this session");

    w.clear_search();
    f.control<QLineEdit>("enterDescription")->setText("Motor 4 after rewind");
    f.control<QCheckBox>("chkAuto")->click();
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
    f.control<QPushButton>("clearButton")->click();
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

// The session's report has the columns the main window's switches leave on and the meter that
// answers; a report of backup files has every column and names no meter, which may not be theirs.
TEST(ReviewWindow, ReportsNameTheMeterAndTheColumnsThatApply)
{
    WindowFixture f;
    f.meter.add_measurements({taken_at(0), taken_at(1, 0, 3.3e8)});
    guiMain& w = f.start_program();
    f.control<QCheckBox>("checkboxEp")->click();
    f.download();
    const QDir out(f.folder.path());

    ReviewWindow* session = w.review_windows().show_session();
    ASSERT_TRUE(report_written(*session, out.filePath("session.pdf"), "Motor 4 acceptance"));
    const QString session_text = pdf_text(out.filePath("session.pdf"));
    EXPECT_TRUE(session_text.contains("Motor 4 acceptance")) << session_text.toStdString();
    EXPECT_TRUE(session_text.contains("Tesmar Connect " TESMAR_VERSION)) << session_text.toStdString();
    EXPECT_TRUE(session_text.contains("Meter: KLD-540C, version 3.15")) << session_text.toStdString();
    EXPECT_TRUE(session_text.contains("Test Voltage (V)")) << session_text.toStdString();
    EXPECT_FALSE(session_text.contains("Electrification Period")) << session_text.toStdString();

    ReviewWindow* backups = w.review_windows().open_backups({f.backup_path()});
    QSignalSpy shown(backups, &ReviewWindow::filesShown);
    ASSERT_TRUE(shown.wait(READ_BOUND_MS));
    ASSERT_TRUE(report_written(*backups, out.filePath("backups.pdf"), "Bay 3"));
    const QString backups_text = pdf_text(out.filePath("backups.pdf"));
    EXPECT_TRUE(backups_text.contains("Electrification Period")) << backups_text.toStdString();
    EXPECT_FALSE(backups_text.contains("Meter:")) << backups_text.toStdString();

    // A report that cannot be written is said, and leaves nothing behind.
    const QString nowhere = out.filePath("no such folder/report.pdf");
    EXPECT_FALSE(report_written(*backups, nowhere, "Bay 3"));
    EXPECT_FALSE(QFile::exists(nowhere));
    const std::vector<RecordedBox> boxes = f.notices.boxes();
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].title, "Save Report");
    EXPECT_EQ(session->cursor().shape(), Qt::ArrowCursor);
}

// A report judges each object as the statistics beside the table do, by the limits set for it in
// the window, stated with their source; an object left without any has no verdict.
TEST(ReviewWindow, AReportJudgesEachObjectByTheLimitsSetForItInTheWindow)
{
    ReviewFixture f;
    f.open({f.backups.write(QDate(2026, 11, 2),
        {{"Bench 3 mat", {taken_on(2, 8, 1e5), taken_on(2, 9, 1e7), taken_on(2, 10, 2e12)}},
            {"Motor 7", {taken_on(2, 11, 5e9), taken_on(2, 12, 4e8)}}})});
    LimitsEditor& editor = *f.window.limits_editor();
    const QString path = QDir(f.backups.dir.path()).filePath("bench.pdf");
    struct Step {
        const char* object;
        const char* kind;
        const char* lower;
        const char* upper;
        std::vector<std::pair<const char*, qsizetype>> texts;
    };
    const Step steps[] = {
        // Bench 3 mat's measurements below, within and above its limits, and its verdict.
        {"Bench 3 mat", "Limits in ohms", "1e6", "1e10",
            {{"Limits: 1.00E+06 to 1.00E+10 \u03A9 (set in the review window)", 1}, {"No limits", 1}, {"below", 1},
                {"within", 1}, {"above", 1}, {"fail", 1}, {"pass", 0}}},
        // For all objects alike: stated once, judging both.
        {"Bench 3 mat", "As for all objects", "", "", {}},
        {"All objects", "Insulation: at least", "1e9", "",
            {{"Limits: at least 1.00E+09 \u03A9 (the least insulation resistance the equipment's standard or maker "
              "sets)",
                 1},
                {"No limits", 0}, {"below", 3}, {"within", 2}, {"fail", 2}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.object) + ", " + step.kind);
        set_limits(editor, step.object, step.kind, step.lower, step.upper);
        if (step.texts.empty())
            continue;
        ASSERT_TRUE(report_written(f.window, path, "Bench 3 and Motor 7"));
        const QString text = pdf_text(path).simplified();
        for (const auto& [expected, times] : step.texts)
            EXPECT_EQ(text.count(QString::fromUtf8(expected)), times) << expected << "\nin\n" << text.toStdString();
    }
}

// A window that goes with a limit typed and not yet taken takes it as its field loses the focus,
// while the settings it is kept in are still there.
TEST(ReviewWindow, AWindowDestroyedWithALimitTypedKeepsIt)
{
    BackupFolder backups;
    const QString limits_file = backups.dir.filePath("limits.ini");
    RecordingNotices notices;
    auto window = std::make_unique<ReviewWindow>(ReviewSeams{.notices = &notices, .limit_settings_file = limits_file});
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QLineEdit* lower = window->limits_editor()->lower_field();
    lower->setFocus();
    QTest::keyClicks(lower, "1e6");
    window.reset();
    EXPECT_EQ(
        QSettings(limits_file, QSettings::IniFormat).value("Review limits/all objects").toString(), "limits 1000000..");
}

// The report's pages are written on a thread of their own: the window's timers go on firing
// meanwhile, under the busy pointer, and a second report is refused until the first is done.
TEST(ReviewWindow, WritingAReportLeavesTheWindowRunningAndRefusesASecondMeanwhile)
{
    ReviewFixture f;
    // Some hundred pages: long enough to write that the window's thread would be seen held.
    constexpr int MEASUREMENTS = 5'000;
    f.open_hourly(MEASUREMENTS);
    const QString path = QDir(f.backups.dir.path()).filePath("long.pdf");
    // Ticks before the file is put in place: the window's thread ran while the pages were written.
    int ticks_while_writing = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ticks_while_writing += QFile::exists(path) ? 0 : 1; });
    QSignalSpy finished(&f.window, &ReviewWindow::reportFinished);

    ASSERT_TRUE(f.window.save_report(path, "Motor 4, a year"));
    ticker.start(1);
    EXPECT_EQ(f.window.cursor().shape(), Qt::WaitCursor);
    const QString second = QDir(f.backups.dir.path()).filePath("second.pdf");
    EXPECT_FALSE(f.window.save_report(second, "Second"));
    ASSERT_TRUE(finished.wait(REPORT_BOUND_MS));

    EXPECT_GT(ticks_while_writing, 0);
    EXPECT_TRUE(finished.front().front().toBool());
    EXPECT_EQ(f.window.cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(QFile::exists(second));
    const std::vector<RecordedBox> boxes = f.notices.boxes();
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].kind, BoxKind::information);
    EXPECT_NE(boxes[0].text.find("still being written"), std::string::npos) << boxes[0].text;
    // Whole: its last page numbered, the last measurement in it.
    const QString text = pdf_text(path);
    EXPECT_TRUE(QRegularExpression("Page (\\d+) of \\1").match(text).hasMatch());
    EXPECT_TRUE(text.contains(f.cell(MEASUREMENTS - 1, ReviewTableModel::DateTime)));
}

// A window closed while its report is being written leaves the writing to end on its own.
TEST(ReviewWindow, AReportGoesOnBeingWrittenWhenItsWindowCloses)
{
    QTemporaryDir folder;
    RecordingNotices notices;
    auto window = std::make_unique<ReviewWindow>(ReviewSeams{.notices = &notices});
    ReviewData data;
    for (int k = 0; k < 1'000; ++k)
        data.measurements.push_back({taken_on(1 + k / 100, k % 24, 1e9), ReviewMeasurement::NO_BLOCK});
    window->add_measurements(std::move(data));
    const QString path = QDir(folder.path()).filePath("report.pdf");
    ASSERT_TRUE(window->save_report(path, "Closed early"));
    window.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path); }, REPORT_BOUND_MS));
    EXPECT_TRUE(pdf_text(path).contains("Closed early"));
    EXPECT_TRUE(notices.boxes().empty());
}

// Measurements from a short to good insulation, added in lots as a session brings them: the plot
// settles on its labels instead of laying itself out again and again, which held the window.
TEST(ReviewWindow, ThePlotSettlesWhenLotsWidenItsRange)
{
    RecordingNotices notices;
    ReviewWindow window(ReviewSeams{.notices = &notices});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto lot = [](int first_day, std::uint8_t voltage_code, double first_ohms) {
        ReviewData data;
        for (int k = 0; k < 30; ++k)
            data.measurements.push_back(
                {{DateTime{2026, 10, first_day + k % 20, 8, k, 0}, first_ohms * (1 + k), 60, voltage_code},
                    ReviewMeasurement::NO_BLOCK});
        return data;
    };
    TrendChart& chart = *window.chart_view()->trend_chart();
    for (const ReviewData& data : {lot(1, 7, 1.0e5), lot(2, 6, 1.0e9), lot(3, 7, 1.0e2)}) {
        window.add_measurements(data);
        // Turns of the event loop for a while, not a time the plot must keep to.
        QTest::qWait(200);
        QSignalSpy relaid(&chart, &QChart::plotAreaChanged);
        QTest::qWait(200);
        EXPECT_EQ(relaid.count(), 0);
        EXPECT_FALSE(chart.resistance_axis()->categoriesLabels().isEmpty());
    }
}

}
