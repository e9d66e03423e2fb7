// Ending on a signal: the window waits on its event loop until the link's monitor has stopped,
// so a batch the last ticks brought is in the table and the backup file before the end.

#include "tests/window/window_fixture.h"
#include "window/program_end.h"
#include "window/startup.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QPushButton>
#include <QtCore/qtestsupport_core.h>

namespace {

constexpr std::chrono::minutes NO_BOUND{10};

// The link built over the watch, as the program builds it.
struct WatchedWindow : WindowFixture {
    LastTickWatch watch{ticks};

    guiMain& start_watched()
    {
        LinkDevices watched = devices();
        watched.ticks = &watch;
        link.emplace(state, watched);
        return build_window();
    }
};

// Runs the event loop until `done` says so or a minute has passed.
void run_until(const std::function<bool()>& done)
{
    const QDeadlineTimer give_up(std::chrono::minutes(1));
    while (!done() && !give_up.hasExpired())
        QTest::qWait(10);
}

TEST(ProgramEnd, WaitsUntilTheMonitorHasStoppedWithTheLastBatchTakenIn)
{
    WatchedWindow f;
    f.meter.add_measurements({taken_at(0), taken_at(1), taken_at(2)});
    guiMain& w = f.start_watched();
    f.control<QPushButton>("buttonAcquire")->click();
    f.tick();  // the download, whose batch waits for the intake

    bool ended = false;
    int rows_at_end = -1;
    end_after_last_tick(w, f.state, f.watch, NO_BOUND, [&] {
        ended = true;
        rows_at_end = f.rows();
    });
    EXPECT_TRUE(f.state.exit);
    // The monitor has armed its next tick, which has not run: the end waits for it.
    QTest::qWait(300);
    EXPECT_FALSE(ended);
    EXPECT_FALSE(f.watch.stopped());

    f.tick();  // sees the exit flag, closes the port and arms nothing
    EXPECT_FALSE(f.ticks.armed());
    EXPECT_TRUE(f.watch.stopped());
    run_until([&] { return ended; });
    ASSERT_TRUE(ended);
    EXPECT_EQ(rows_at_end, 3);
    EXPECT_EQ(f.backup_text().count(",\n"), 3);
}

TEST(ProgramEnd, AMonitorThatDoesNotStopInTimeIsNotWaitedFor)
{
    WatchedWindow f;
    guiMain& w = f.start_watched();
    bool ended = false;
    end_after_last_tick(w, f.state, f.watch, std::chrono::milliseconds(200), [&] { ended = true; });

    run_until([&] { return ended; });
    EXPECT_TRUE(ended);
    EXPECT_FALSE(f.watch.stopped());
}

// File > Exit and the close button hide the window at once and end the program as a signal does,
// once the last tick's batch is in the table and the backup file.
TEST(ProgramEnd, ExitAndTheCloseButtonEndOnceTheLastBatchIsTakenIn)
{
    struct Case {
        const char* name;
        void (*end)(WatchedWindow& f);
    };
    const Case cases[] = {
        {"File > Exit", [](WatchedWindow& f) { f.control<QAction>("exitEntry")->trigger(); }},
        {"the close button",
            [](WatchedWindow& f) {
                bind_close_button(&f.root, *f.window);
                f.root.close();
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WatchedWindow f;
        f.meter.add_measurements({taken_at(0), taken_at(1)});
        f.start_watched();
        f.root.show();
        int ends = 0;
        int rows_at_end = -1;
        f.end_in_order = [&] {
            end_after_last_tick(*f.window, f.state, f.watch, NO_BOUND, [&] {
                ++ends;
                rows_at_end = f.rows();
            });
        };
        f.control<QPushButton>("buttonAcquire")->click();
        f.tick();  // the download, whose batch waits for the intake

        c.end(f);
        EXPECT_FALSE(f.root.isVisible());
        QTest::qWait(200);
        EXPECT_EQ(ends, 0);
        f.tick();  // sees the exit flag and closes the port
        run_until([&] { return ends == 1; });
        // A second end while the first is under way changes nothing.
        f.end_in_order();
        QTest::qWait(200);
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(rows_at_end, 2);
        EXPECT_EQ(f.backup_text().count(",\n"), 2);
    }
}

// At the end of a session the system ends the process right after telling it: the batch the link
// has published is taken in, and no box waits for an answer nobody gives, not even one about the
// backup.
TEST(ProgramEnd, AtTheEndOfASessionThePublishedBatchIsTakenInWithoutABox)
{
    WatchedWindow f;
    f.meter.add_measurements({taken_at(0), taken_at(1)});
    f.start_watched();
    f.control<QPushButton>("buttonAcquire")->click();
    f.tick();  // the download, whose batch waits for the intake
    QDir(f.folder.path()).removeRecursively();
    QFile in_the_way(f.folder.path());
    ASSERT_TRUE(in_the_way.open(QIODevice::WriteOnly)) << "a file where the backup folder was";

    f.window->take_in_last_batch();

    EXPECT_EQ(f.rows(), 2);
    EXPECT_TRUE(f.notices.boxes().empty());
    EXPECT_TRUE(f.window->backup_file().paused());
    in_the_way.remove();
}

}
