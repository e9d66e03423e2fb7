// Main-window figures: the intake of a 999-measurement batch into a table that already holds
// 100,000 rows, backup lines included, and the resident memory with those rows. Run on the
// offscreen platform unless told otherwise.

#include "testbed/bench_figures.h"
#include "testbed/named_control.h"
#include "testbed/recording_notices.h"
#include "window/gui_main.h"
#include "emulator/virtual_clock.h"
#include "link/uploadData.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int BATCH = 999;
constexpr int TABLE_ROWS = 100'000;
// The median and the worst are taken over these rounds, and each round leaves its rows in the
// table, so later rounds insert into a slightly larger one.
constexpr int TIMED_BATCHES = 20;

// Publishes measurements first_second, first_second + 1, ... as the link does a batch.
void publish_batch(LinkState& state, int first_second)
{
    // The time of day starts at midnight and k starts at 1, so a caller that adds BATCH each time
    // gets adjoining batches without a repeated time: seconds 1 to 999, then 1000 to 1998.
    const QDateTime base(QDate(2024, 1, 1), QTime(0, 0));
    std::vector<Measurement> batch;
    for (int k = 1; k <= BATCH; ++k)
        batch.push_back({DateTime::from_qt(base.addSecs(first_second + k)), 1.0e5 * k, 60, 6});
    state.publish_batch(batch);
}

}

int main(int argc, char* argv[])
{
    // This has to come before QApplication, which picks its platform plugin as it is built. A
    // platform already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    LinkState state;
    state.kld540c_mismatch = false;
    state.kld540c_connected = true;
    state.connection = true;
    VirtualClock clock;
    RecordingNotices notices;
    // Locals are destroyed in reverse order, so the window goes before the folder, the notices,
    // the clock and the state it was given.
    QTemporaryDir folder;
    QMainWindow root;
    guiMain window(&root, state, WindowSeams(&notices, &clock, folder.path()));
    root.show();
    QApplication::processEvents();
    const QAbstractItemModel& rows = *named_control<QTableView>(root, "datatree")->model();

    int next_second = 0;
    // Filling goes in whole batches, so the table may end up somewhat past TABLE_ROWS.
    while (rows.rowCount() < TABLE_ROWS) {
        publish_batch(state, next_second);
        next_second += BATCH;
        window.insert_data();
    }
    // Work still queued from the filling is done here, or the first timed round would pay for it.
    QApplication::processEvents();
    std::printf("table rows before timing: %d\n", rows.rowCount());
    std::printf("resident memory with the rows: %.1f MiB\n", resident_kib() / 1024.0);

    std::vector<double> intake, view;
    for (int round = 0; round < TIMED_BATCHES; ++round) {
        publish_batch(state, next_second);
        next_second += BATCH;
        // Publishing stays outside the timed span; the clock covers the intake alone, then starts
        // afresh for the event loop's share.
        auto start = SteadyClock::now();
        window.insert_data();
        intake.push_back(milliseconds_since(start));
        start = SteadyClock::now();
        QApplication::processEvents();
        view.push_back(milliseconds_since(start));
    }
    std::printf("intake of %d new measurements (rows, count, %d backup lines and a header block): "
                "median %.2f ms, worst %.2f ms over %d batches\n",
        BATCH, BATCH, median(intake), *std::max_element(intake.begin(), intake.end()), TIMED_BATCHES);
    std::printf("the view catching up afterwards: median %.2f ms, worst %.2f ms\n", median(view),
        *std::max_element(view.begin(), view.end()));
    std::printf("table rows at the end: %d, backup file %lld bytes, boxes shown %zu\n", rows.rowCount(),
        static_cast<long long>(QFile(window.backup_file().name()).size()), notices.boxes().size());
    // The program removes its icon file only as it kills itself.
    guiMain::iconfile.remove();
    return 0;
}
