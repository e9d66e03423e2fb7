// Review figures: reading a backup file of 100,000 measurements that the program's own backup
// writer made, showing them in the trend plot and drawing it at a window's size, and the PDF report
// of 1,000 measurements, each the median of several runs; the resident memory with the 100,000
// loaded; and the reading of a 50 MB file. Runs on the offscreen platform unless told otherwise.

#include "testbed/bench_figures.h"
#include "review/chart_picture.h"
#include "review/test_report.h"
#include "review/trend_chart.h"
#include "backup/backup_file.h"
#include "backup/backup_lines.h"
#include "backup/backup_reading.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int MEASUREMENTS = 100'000;
constexpr int REPORTED = 1'000;
constexpr int PER_BLOCK = 1'000;
constexpr int RUNS = 5;
constexpr qint64 LARGE_FILE_BYTES = 50LL * 1024 * 1024;
const QSize WINDOW_PLOT(900, 500);

// A measurement a minute over about ten weeks, from 1 mΩ to 10 TΩ with a short now and then.
std::vector<Measurement> made_up_measurements(int count)
{
    // The fixed seed gives the same measurements on each start of the bench, so figures from two
    // builds can be compared.
    std::mt19937 random(19);
    // The exponent is drawn, not the resistance, which spreads the values evenly over the decades:
    // -3 gives 0.001 ohm and 13 gives 10^13 ohm. Drawn directly, nearly all values would fall into
    // the top decades.
    std::uniform_real_distribution<double> decade(-3, 13);
    // Both bounds of this distribution can be drawn, hence the 1 taken off to stay within
    // `voltages`.
    std::uniform_int_distribution<int> voltage(0, static_cast<int>(voltages.size()) - 1);
    const QDateTime start(QDate(2026, 9, 1), QTime(8, 0));
    std::vector<Measurement> measurements;
    for (int i = 0; i < count; ++i) {
        // Index 0 and each 500th after it is a short of exactly 0 ohm, which no power of ten can
        // give; 100,000 measurements hold 200 of them.
        const double ohms = i % 500 == 0 ? 0.0 : std::pow(10.0, decade(random));
        measurements.push_back(
            {DateTime::from_qt(start.addSecs(60LL * i)), ohms, 60, static_cast<std::uint8_t>(voltage(random))});
    }
    return measurements;
}

// Written as the window writes it: a header block, then the batch's lines.
QString write_backup(const QString& folder, QDate day, int count)
{
    BackupFile backup(folder, day);
    const std::vector<Measurement> measurements = made_up_measurements(count);
    for (int first = 0; first < count; first += PER_BLOCK) {
        backup.append(header_block(
            QStringLiteral("Motor %1 after rewind").arg(first / PER_BLOCK), QStringLiteral("2026-12-01 10:15:00")));
        QStringList lines;
        // The last block may be shorter: 1,416,994 measurements make 1,416 full blocks and one of
        // 994.
        for (int i = first; i < std::min(count, first + PER_BLOCK); ++i)
            lines << QString::fromStdString(measurement_line(measurements[static_cast<std::size_t>(i)]));
        backup.append(lines);
    }
    return backup.name();
}

// Starts from an empty ReviewData on each call, so repeated runs do not pile up measurements.
ReviewData read(const QString& path)
{
    ReviewData data;
    read_backup_files({path}, data);
    return data;
}

}

// Runs three stages in one temporary folder, which is removed at the end: the large plot with its
// memory figure, the report, and the 50 MB file. Each stage writes its backup file before its
// clock starts, so making up the data is never timed.
int main(int argc, char* argv[])
{
    // Has to come before the QApplication, which picks its platform plugin while it is
    // constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir folder;
    // Taken once Qt is up, so its own start is left out of the growth printed later. Memory that
    // the process keeps from writing the file and from the timed runs is included.
    const long start_kib = resident_kib();
    const QString path = write_backup(folder.path(), QDate(2026, 12, 1), MEASUREMENTS);

    std::vector<double> reading, showing, drawing, totals;
    for (int run = 0; run < RUNS; ++run) {
        const auto start = SteadyClock::now();
        const ReviewData data = read(path);
        reading.push_back(milliseconds_since(start));
        // Built outside the `showing` time but inside the total, so the total can come out a
        // little above the sum of the three parts.
        TrendChart chart;
        const auto shown = SteadyClock::now();
        chart.show_measurements(data);
        showing.push_back(milliseconds_since(shown));
        const auto drawn = SteadyClock::now();
        QImage image(WINDOW_PLOT, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        draw_chart(chart, painter, WINDOW_PLOT);
        // Painting is ended before the clock is read, so that whatever the painter still has to
        // finish is counted as drawing.
        painter.end();
        drawing.push_back(milliseconds_since(drawn));
        totals.push_back(milliseconds_since(start));
    }
    std::printf("%d measurements in %d blocks, median of %d runs:\n", MEASUREMENTS, MEASUREMENTS / PER_BLOCK, RUNS);
    std::printf("  read the backup file   %8.1f ms\n", median(reading));
    std::printf("  show them in the plot  %8.1f ms\n", median(showing));
    std::printf("  draw it at %dx%d     %8.1f ms\n", WINDOW_PLOT.width(), WINDOW_PLOT.height(), median(drawing));
    std::printf("  read, show and draw    %8.1f ms (target under 1000 ms)\n", median(totals));

    // The data and chart of each timed run are gone by now. This set stays alive, so that the
    // memory figure covers one loaded and drawn set.
    const ReviewData data = read(path);
    TrendChart chart;
    chart.show_measurements(data);
    QImage image(WINDOW_PLOT, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    draw_chart(chart, painter, WINDOW_PLOT);
    painter.end();
    std::vector<std::size_t> chosen;
    // Marks one measurement in a hundred: indexes 0, 100, 200 and so on, 1,000 of them when all
    // 100,000 were read.
    for (std::size_t i = 0; i < data.measurements.size(); i += 100)
        chosen.push_back(i);
    const auto highlighted = SteadyClock::now();
    // Times the call alone; nothing is drawn afterwards, so a redraw with the marks is not part of
    // this figure.
    chart.highlight(chosen);
    const double highlight_ms = milliseconds_since(highlighted);
    const auto found = SteadyClock::now();
    // The middle of the plot need not have a measurement near it, so an empty result is printed as
    // "none there" and is no failure.
    const auto nearest = chart.measurement_at(chart.plotArea().center());
    const double find_ms = milliseconds_since(found);
    std::printf("  mark %zu of them        %8.1f ms\n", chosen.size(), highlight_ms);
    std::printf("  find one under pointer %8.1f ms (%s)\n", find_ms, nearest ? "found" : "none there");
    std::printf("resident memory with them read and drawn: %ld KiB (%ld KiB more than at start)\n", resident_kib(),
        resident_kib() - start_kib);

    const QString small = write_backup(folder.path(), QDate(2026, 12, 3), REPORTED);
    const ReviewData reported = read(small);
    ReportContents contents;
    contents.title = default_report_title();
    contents.program = QStringLiteral("Tesmar Connect");
    std::vector<double> plotting, writing, reporting;
    for (int run = 0; run < RUNS; ++run) {
        const auto start = SteadyClock::now();
        // The plot is drawn first because the writer takes it as a finished picture; `reporting`
        // covers both steps.
        const QImage plot = draw_report_plot(reported, contents.locale);
        plotting.push_back(milliseconds_since(start));
        const auto written = SteadyClock::now();
        // An empty string means the report was written. Any other text is the reason it was not,
        // and ends the bench with 1, as times of failed writes would not count.
        const QString problem = write_report_file(reported, contents, plot, folder.filePath("report.pdf"));
        writing.push_back(milliseconds_since(written));
        reporting.push_back(milliseconds_since(start));
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(problem));
            return 1;
        }
    }
    std::printf("report of %d measurements: %.1f ms (target under 2000 ms; the plot drawn %.1f ms, the file written "
                "%.1f ms), %lld KiB\n",
        REPORTED, median(reporting), median(plotting), median(writing),
        static_cast<long long>(QFileInfo(folder.filePath("report.pdf")).size() / 1024));

    // A file of that size takes about 1.4 million lines.
    const int large_count = static_cast<int>(LARGE_FILE_BYTES / 37);
    // The division gives 1,416,994 measurements. Header blocks come on top of them, so the size
    // printed below is read from the file itself.
    const QString large = write_backup(folder.path(), QDate(2026, 12, 2), large_count);
    // Read after the file is written, so the growth below is mainly that of reading. The first
    // data set and its chart are still loaded and belong to this starting value.
    const long before_large_kib = resident_kib();
    const auto large_start = SteadyClock::now();
    const ReviewData large_data = read(large);
    std::printf("%lld MB file, %zu measurements: read in %.1f ms, %ld KiB more resident\n",
        static_cast<long long>(QFileInfo(large).size() / (1024 * 1024)), large_data.measurements.size(),
        milliseconds_since(large_start), resident_kib() - before_large_kib);
    return 0;
}
