// Review figures: a backup file of 100,000 measurements, written by the program's own backup
// writer, opened into the review window until its plot has been drawn (median of several runs),
// the process's resident memory with those measurements shown, and how long their report holds the
// window's thread. Run on the offscreen platform unless told otherwise.

#include "testbed/bench_figures.h"
#include "testbed/recording_notices.h"
#include "window/review_window.h"
#include "window/trend_chart_view.h"
#include "review/test_report.h"
#include "backup/backup_file.h"
#include "backup/backup_lines.h"
#include "emulator/sample_measurements.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t MEASUREMENTS = 100'000;
// A header block every so many measurements, as batches of a long test would leave them.
constexpr std::size_t BLOCK = 500;
// Two minutes apart: the measurements span about four and a half months.
constexpr qint64 SECONDS_APART = 120;
constexpr int RUNS = 5;
constexpr int READ_BOUND_MS = 60'000;
constexpr int REPORT_BOUND_MS = 120'000;

QString write_backup_file(const QString& folder)
{
    const QDate day(2026, 12, 1);
    BackupFile file(folder, day);
    const QDateTime first(QDate(2026, 8, 1), QTime(8, 0));
    for (std::size_t start = 0; start < MEASUREMENTS; start += BLOCK) {
        const QDateTime block_time = first.addSecs(static_cast<qint64>(start) * SECONDS_APART);
        QStringList lines = header_block(QStringLiteral("Motor %1 winding to frame").arg(start / BLOCK % 12 + 1),
            QString::fromStdString(DateTime::from_qt(block_time).text()));
        for (std::size_t k = start; k < std::min(start + BLOCK, MEASUREMENTS); ++k)
            lines << QString::fromStdString(measurement_line(
                insulation_test_measurement(k, first.addSecs(static_cast<qint64>(k) * SECONDS_APART))));
        file.append(lines);
        if (file.paused())
            return {};
    }
    return file.name();
}

struct Run {
    double shown_ms;  // read on the worker thread, in the table and given to the plot
    double drawn_ms;  // and the plot painted
};

// From asking for the file to the plot painted on the screen.
Run open_and_draw(const QString& path, RecordingNotices& notices, bool keep_open, std::unique_ptr<ReviewWindow>& kept)
{
    // Limits of the bench's own, none set: the user's settings are neither read nor touched.
    const QString limits = QFileInfo(path).dir().filePath(QStringLiteral("limits.ini"));
    auto window = std::make_unique<ReviewWindow>(ReviewSeams{.notices = &notices, .limit_settings_file = limits});
    window->show();
    QApplication::processEvents();
    QSignalSpy files_shown(window.get(), &ReviewWindow::filesShown);
    const auto start = SteadyClock::now();
    window->open_files({path});
    if (!files_shown.wait(READ_BOUND_MS)) {
        std::fprintf(stderr, "the file was not shown within %d ms\n", READ_BOUND_MS);
        return {-1, -1};
    }
    const double shown = milliseconds_since(start);
    // The chart lays its series out on posted events; then the plot is painted.
    QApplication::processEvents();
    window->chart_view()->viewport()->repaint();
    const double drawn = milliseconds_since(start);
    if (window->rows().rowCount() != static_cast<int>(MEASUREMENTS))
        std::fprintf(stderr, "the window shows %d measurements, not %zu\n", window->rows().rowCount(), MEASUREMENTS);
    if (keep_open)
        kept = std::move(window);
    return {shown, drawn};
}

// Save Report as the window did it before, all on its thread, and as it does it now: the plot drawn
// on the window's thread, the pages written on another while the window's timers go on. The
// longest wait between two ticks of a timer is the longest the window stood still.
bool print_report_times(ReviewWindow& window, const QString& folder)
{
    const QString report = QDir(folder).filePath("report.pdf");
    ReportContents contents;
    contents.title = QStringLiteral("Benchmark");
    contents.program = QStringLiteral("Tesmar Connect");
    auto start = SteadyClock::now();
    if (!write_test_report(window.rows().review_data(), contents, report).isEmpty())
        return false;
    std::printf("report of the %zu measurements written all on the window's thread (as Save Report did): %.0f ms, "
                "%lld bytes\n",
        MEASUREMENTS, milliseconds_since(start), static_cast<long long>(QFile(report).size()));

    QFile::remove(report);
    double longest_tick_gap = 0;
    auto last_tick = SteadyClock::now();
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest_tick_gap = std::max(longest_tick_gap, milliseconds_since(last_tick));
        last_tick = SteadyClock::now();
    });
    QSignalSpy finished(&window, &ReviewWindow::reportFinished);
    start = SteadyClock::now();
    if (!window.save_report(report, QStringLiteral("Benchmark")))
        return false;
    const double call = milliseconds_since(start);
    last_tick = SteadyClock::now();
    ticker.start(1);
    if (!finished.wait(REPORT_BOUND_MS) || !finished.front().front().toBool())
        return false;
    std::printf("Save Report of the %zu measurements: holds the window's thread %.0f ms (the plot drawn), then the "
                "window's timers wait at most %.0f ms while the report is written; written after %.0f ms, %lld bytes\n",
        MEASUREMENTS, call, longest_tick_gap, milliseconds_since(start), static_cast<long long>(QFile(report).size()));
    return true;
}

}

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir folder;
    auto start = SteadyClock::now();
    const QString path = write_backup_file(folder.path());
    if (path.isEmpty()) {
        std::fprintf(stderr, "cannot write the backup file in %s\n", qPrintable(folder.path()));
        return 1;
    }
    std::printf("backup file of %zu measurements in blocks of %zu: %lld bytes, written in %.0f ms\n", MEASUREMENTS,
        BLOCK, static_cast<long long>(QFile(path).size()), milliseconds_since(start));

    RecordingNotices notices;
    const long before_kib = resident_kib();
    std::unique_ptr<ReviewWindow> kept;
    std::vector<double> shown, drawn;
    for (int run = 0; run < RUNS; ++run) {
        const Run times = open_and_draw(path, notices, run == RUNS - 1, kept);
        if (times.drawn_ms < 0)
            return 1;
        shown.push_back(times.shown_ms);
        drawn.push_back(times.drawn_ms);
        QApplication::processEvents();
    }
    std::printf("open into the review window until the plot is drawn: median %.0f ms, best %.0f ms, worst %.0f ms "
                "over %d runs (shown in the table and given to the plot: median %.0f ms)\n",
        median(drawn), *std::min_element(drawn.begin(), drawn.end()), *std::max_element(drawn.begin(), drawn.end()),
        RUNS, median(shown));
    const long with_kib = resident_kib();
    std::printf("resident memory: %.1f MiB before any review window, %.1f MiB with the %zu measurements shown "
                "(%.1f MiB more)\n",
        before_kib / 1024.0, with_kib / 1024.0, MEASUREMENTS, (with_kib - before_kib) / 1024.0);
    if (!print_report_times(*kept, folder.path()))
        return 1;
    std::printf("boxes shown: %zu\n", notices.boxes().size());
    return 0;
}
