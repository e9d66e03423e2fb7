// The operator's side of a firmware upgrade: the progress dialog, Help > Firmware Upgrade, and the
// check that follows the progress the upgrade worker writes. The worker is played by the test,
// which writes the link state as the worker and the tick would.

#include "tests/window/window_fixture.h"
#include "window/intake.h"
#include "window/upgrade_follower.h"
#include "window/upgrade_progress_dialog.h"
#include "link/trace.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// Found by the tests' printer in QPoint's own namespace.
inline void PrintTo(const QPoint& point, std::ostream* out) { *out << '(' << point.x() << ", " << point.y() << ')'; }

namespace {

using namespace std::chrono_literals;

// Far longer than the check's period: only a check that never comes runs into it.
constexpr auto GIVE_UP = 10s;

// Turns the event loop, as the program's own would, until `done` or the time to give up.
bool run_events_until(const std::function<bool()>& done)
{
    // The condition is tested before the first turn and again on return, so a result that arrives
    // in the last turn still counts. False means the time ran out.
    QElapsedTimer waited;
    waited.start();
    while (!done() && std::chrono::milliseconds(waited.elapsed()) < GIVE_UP)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

bool busy(const WindowFixture& f) { return f.root.cursor().shape() == Qt::WaitCursor; }

// The tick takes a waiting request as it starts the worker.
void tick_takes_the_request(LinkState& state) { ASSERT_TRUE(state.request_firmware_update_flag.exchange(false)); }

// What the operator sees once the dialog has been closed: no dialog in the way, the pointer back.
void expect_dialog_closed(const WindowFixture& f)
{
    // The window's own pointer and Qt's modal state are checked apart, because a forgotten dialog
    // could still block input.
    EXPECT_EQ(f.window->progress_dialog(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(busy(f));
}

TEST(ProgressDialog, PlacedCentredOnTheMainWindowsRequestedSizeCutTowardZero)
{
    // The dialog measures 400 by 160, so 100 + (950 - 400) / 2 gives 375 and 50 + (380 - 160) / 2
    // gives 160. A width of 951 gives 375.5, cut to 375. In the third case both edges come to -0.5
    // and are cut to 0, not to -1.
    struct Case {
        QPoint main_window;
        QSize requested;
        QPoint expected;
    };
    for (const Case& c : {
             Case{{100, 50}, {950, 380}, {375, 160}},
             Case{{100, 50}, {951, 381}, {375, 160}},
             Case{{0, 0}, {399, 159}, {0, 0}},
             // -24.5 and -89.5: the edges themselves are cut toward zero, not the halves.
             Case{{-300, -200}, {951, 381}, {-24, -89}},
             Case{{-300, -200}, {950, 380}, {-25, -90}},
         }) {
        SCOPED_TRACE(testing::Message() << c.main_window.x() << ',' << c.main_window.y() << ' ' << c.requested.width()
                                        << 'x' << c.requested.height());
        EXPECT_EQ(dialog_position(c.main_window, c.requested), c.expected);
    }
}

TEST(ProgressDialog, TitleTextBeginsWithTheModelEvenWhenItIsEmpty)
{
    // With no model the separating space stays, so the text starts with a blank.
    EXPECT_EQ(upgrade_title_text(""), " Firmware Upgrade\r\rDO NOT DISCONNECT METER");
    EXPECT_EQ(upgrade_title_text("KLD540CL"), "KLD540CL Firmware Upgrade\r\rDO NOT DISCONNECT METER");
}

TEST(FirmwareUpgrade, OpensTheModalDialogAndRaisesTheRequest)
{
    WindowFixture f;
    guiMain& w = f.start_program();
    // Left behind by an earlier upgrade.
    f.state.firmware_update_progress = 37;
    // The leftovers are all different from their reset values, so the checks after the trigger
    // prove that opening an upgrade clears each one. A stop left standing would make the check
    // close the new dialog at once.
    f.state.firmware_update_stopped = true;
    f.state.firmware_update_unacknowledged_blocks = 4;
    f.state.firmware_update_unacknowledged_commands = 1;

    QAction* upgrade_entry = f.control<QAction>("firmwareUpgradeEntry");
    upgrade_entry->trigger();

    // The request is still up because no tick runs in this test to take it.
    EXPECT_TRUE(f.state.request_firmware_update_flag);
    EXPECT_EQ(f.state.firmware_update_progress, 0);
    EXPECT_FALSE(f.state.firmware_update_stopped);
    EXPECT_EQ(f.state.firmware_update_unacknowledged_blocks, 0);
    EXPECT_EQ(f.state.firmware_update_unacknowledged_commands, 0);
    EXPECT_TRUE(busy(f));

    progress* dialog = w.progress_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), dialog);
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(dialog->titleText, "KLD-540C Firmware Upgrade\r\rDO NOT DISCONNECT METER");
    EXPECT_EQ(dialog->progress_label->text(), "Starting");
    EXPECT_EQ(dialog->progressBar->value(), 0);
    EXPECT_TRUE(dialog->cancelButton->isVisible());
    // The position is worked out from the main window's size hint, not from its present size, so
    // both sides must use sizeHint() to agree.
    EXPECT_EQ(dialog->pos(), dialog_position(f.root.geometry().topLeft(), f.root.sizeHint()));
    EXPECT_EQ(dialog->font().family(), "Helvetica");
    EXPECT_EQ(dialog->font().pointSize(), 12);

    // Only the end of the upgrade closes it, not the window system's close (Alt+F4), which
    // reaches the dialog through its window.
    ASSERT_NE(dialog->windowHandle(), nullptr);
    // sendEvent() delivers the event before it returns, so the visibility tested next already
    // shows the answer to it.
    QCloseEvent window_system_close;
    QApplication::sendEvent(dialog->windowHandle(), &window_system_close);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), dialog);

    // A scripted trigger goes past the modal dialog; the upgrade under way keeps its one dialog.
    upgrade_entry->trigger();
    // Comparing with the first pointer shows that the second trigger neither replaced the dialog
    // nor opened one more.
    EXPECT_EQ(w.progress_dialog(), dialog);
    EXPECT_EQ(QApplication::activeModalWidget(), dialog);
}

// Three lines of title, the bar and the status must all fit the fixed size inside the border.
TEST(ProgressDialog, EverythingFitsInsideTheTwoPixelBorder)
{
    QWidget main_window;
    progress dialog(&main_window, upgrade_title_text("KLD-563C"));
    dialog.update_progress("Starting", 0);
    dialog.offer_cancel(true);
    QApplication::processEvents();

    EXPECT_EQ(dialog.minimumSize(), QSize(400, 160));
    EXPECT_EQ(dialog.maximumSize(), QSize(400, 160));
    EXPECT_EQ(dialog.borderFrame->geometry(), dialog.rect());
    EXPECT_EQ(dialog.frame->geometry(), dialog.borderFrame->rect().adjusted(2, 2, -2, -2));
    EXPECT_EQ(dialog.progressBar->width(), 360);
    EXPECT_EQ(dialog.progressBar->minimum(), 0);
    EXPECT_EQ(dialog.progressBar->maximum(), 100);
    // The frame's 396 pixels less a margin of 6 on each side.
    EXPECT_EQ(dialog.title_label->width(), 384);
    EXPECT_EQ(dialog.progress_label->width(), 384);
    EXPECT_TRUE(dialog.progress_label->alignment().testFlag(Qt::AlignHCenter));
    EXPECT_GT(dialog.title_label->height(), 2 * dialog.title_label->fontMetrics().lineSpacing())
        << "the model, a blank line and the warning: three lines";

    const QRect inside = dialog.frame->rect();
    for (QWidget* part : {static_cast<QWidget*>(dialog.title_label), static_cast<QWidget*>(dialog.progressBar),
             static_cast<QWidget*>(dialog.progress_label), static_cast<QWidget*>(dialog.cancelButton)}) {
        SCOPED_TRACE(part->metaObject()->className());
        EXPECT_TRUE(inside.contains(part->geometry())) << "cut off by the frame";
        EXPECT_GE(part->height(), part->sizeHint().height()) << "squeezed";
    }
    EXPECT_LE(dialog.title_label->geometry().bottom(), dialog.progressBar->geometry().top());
    EXPECT_LE(dialog.progressBar->geometry().bottom(), dialog.progress_label->geometry().top());
    EXPECT_LE(dialog.progressBar->geometry().bottom(), dialog.cancelButton->geometry().top());

    // The button stands clear of the border and of the status text beside it.
    const QRect button = dialog.cancelButton->geometry();
    EXPECT_GE(button.left() - inside.left(), 4);
    EXPECT_GE(inside.right() - button.right(), 4);
    EXPECT_GE(inside.bottom() - button.bottom(), 4);
    const QRect status_row = dialog.progress_label->geometry();
    const int text_width = dialog.progress_label->fontMetrics().horizontalAdvance(dialog.progress_label->text());
    const QRect status_text(
        status_row.center().x() - text_width / 2, status_row.top(), text_width, status_row.height());
    EXPECT_FALSE(button.intersects(status_text)) << "the button covers the status";
}

TEST(UpdateDisplay, ShowsEachProgressValue)
{
    struct Step {
        int progress;
        const char* text;
        int bar;
    };
    WindowFixture f;
    guiMain& w = f.start_program();
    w.firmware_upgrade();
    std::vector<std::string> lines;
    // The sink writes into the local vector, so it has to be taken out again before the vector
    // goes.
    set_trace_sink([&](std::string_view line) { lines.emplace_back(line); });
    // This run comes before the request is taken: it finds Cancel still on offer and leaves the
    // first traced line, with progress 0.
    w.update_display();
    EXPECT_TRUE(w.progress_dialog()->cancelButton->isVisible()) << "the request waits for a meter";
    tick_takes_the_request(f.state);
    for (const Step& step : {
             // Zero has its own text in place of a percentage, and 99 fills the bar to 100
             // although the upgrade has not completed. The step back to 98 shows that the display
             // follows the value down as well as up.
             Step{0, "Starting", 0},
             Step{1, "1% complete", 1},
             Step{45, "45% complete", 45},
             Step{99, "done", 100},
             // The transfer may leave 99 just before 98 comes.
             Step{98, "98% complete", 98},
             Step{99, "done", 100},
         }) {
        SCOPED_TRACE(step.progress);
        f.state.firmware_update_progress = step.progress;
        w.update_display();
        const progress* dialog = w.progress_dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->progress_label->text(), step.text);
        EXPECT_EQ(dialog->progressBar->value(), step.bar);
        EXPECT_FALSE(dialog->cancelButton->isVisible()) << "the upgrade has started";
        EXPECT_TRUE(busy(f));
    }
    set_trace_sink({});
    // The first line comes from the run before the loop and the last from its final step, so each
    // run traces the progress it read.
    EXPECT_EQ(lines.front(), "update_display firmware_update_progress = 0");
    EXPECT_EQ(lines.back(), "update_display firmware_update_progress = 99");
    EXPECT_TRUE(f.notices.boxes().empty());
}

// The whole life of the check on the event loop: it follows the upgrade once a second, closes the
// dialog a second after the upgrade has completed, tells the operator, and never runs again.
TEST(UpdateDisplay, FollowsTheUpgradeOnTheEventLoopAndCarriesOnAfterItHasCompleted)
{
    WindowFixture f;
    guiMain& w = f.start_program();
    QAction* upgrade_entry = f.control<QAction>("firmwareUpgradeEntry");
    upgrade_entry->trigger();
    tick_takes_the_request(f.state);
    f.state.firmware_update_progress = 45;
    ASSERT_TRUE(run_events_until([&] { return w.progress_dialog()->progress_label->text() == "45% complete"; }));

    bool closed_before_the_box = false;
    f.notices.while_open
        = [&](const RecordedBox&) { closed_before_the_box = w.progress_dialog() == nullptr && !busy(f); };
    f.state.firmware_update_unacknowledged_blocks = 2;
    f.state.firmware_update_unacknowledged_commands = 1;
    f.state.firmware_update_progress = 100;
    w.update_display();
    EXPECT_NE(w.progress_dialog(), nullptr) << "closed only a second later";
    EXPECT_TRUE(f.notices.boxes().empty());
    ASSERT_TRUE(run_events_until([&] { return !f.notices.boxes().empty(); }));

    EXPECT_TRUE(closed_before_the_box);
    expect_dialog_closed(f);
    const std::vector<RecordedBox> boxes = f.notices.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, BoxKind::warning);
    EXPECT_EQ(boxes[0].text.rfind("The KLD-540C now runs firmware 3.15.\nThe meter did not acknowledge 2 image blocks "
                                  "and 1 command",
                  0),
        0u)
        << boxes[0].text;

    // The status line shows the meter again, and another upgrade may follow.
    EXPECT_EQ(f.state.firmware_update_progress, 0);
    EXPECT_TRUE(upgrade_entry->isEnabled());
    upgrade_entry->trigger();
    tick_takes_the_request(f.state);
    f.state.firmware_update_progress = 30;
    EXPECT_TRUE(run_events_until([&] { return w.progress_dialog()->progress_label->text() == "30% complete"; }));
}

TEST(UpdateDisplay, TheCompletedBoxSaysWhatTheMeterDidNotAcknowledge)
{
    struct Case {
        int blocks;
        int commands;
        BoxKind kind;
        const char* added_line;
    };
    const std::string now = "The KLD-540C now runs firmware 3.16.";
    const std::string advice = ", so the firmware may not have been written correctly: switch the meter off, then on "
                               "while holding CLEAR, and run Firmware Upgrade again.";
    const MeterIdentity upgraded{"KLD-540C", "3.16"};
    for (const Case& c : {
             Case{0, 0, BoxKind::information, nullptr},
             Case{3, 0, BoxKind::warning, "The meter did not acknowledge 3 image blocks and 0 commands"},
             Case{0, 1, BoxKind::warning, "The meter did not acknowledge 0 image blocks and 1 command"},
             Case{1, 2, BoxKind::warning, "The meter did not acknowledge 1 image block and 2 commands"},
         }) {
        SCOPED_TRACE(testing::Message() << c.blocks << " blocks, " << c.commands << " commands");
        const UpgradeCompleteBox box = upgrade_complete_box(c.blocks, c.commands, upgraded);
        EXPECT_EQ(box.kind, c.kind);
        EXPECT_EQ(box.title, "Update Complete ");
        EXPECT_EQ(box.text.toStdString(), c.added_line ? now + '\n' + c.added_line + advice : now);
    }
}

// What the meter answered after the upgrade, said as what the operator can do.
TEST(UpdateDisplay, TheCompletedBoxSaysWhatTheMeterRunsNow)
{
    struct Case {
        MeterIdentity meter;
        const char* text;
    };
    for (const Case& c : {
             Case{{"KLD-540C", "3.16"}, "The KLD-540C now runs firmware 3.16."},
             Case{{"KLD540CL", "1.0"},
                 "The meter is still in its bootloader: turn it off, then on while holding CLEAR, and run Firmware "
                 "Upgrade again."},
             Case{{},
                 "The meter did not answer after the upgrade: if it does not connect again within a few "
                 "seconds, turn it off and on again."},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(upgrade_complete_box(0, 0, c.meter).text.toStdString(), c.text);
    }
}

// The worker has told the operator why the upgrade ended; the check must not leave the modal
// dialog standing, wherever the progress was left.
TEST(UpdateDisplay, AnUpgradeThatStoppedClosesTheDialogAndAnotherCanFollow)
{
    WindowFixture f;
    guiMain& w = f.start_program();
    QAction* upgrade_entry = f.control<QAction>("firmwareUpgradeEntry");
    // One window serves all three rounds, so anything a stopped upgrade left behind would show in
    // the next. The values cover a stop before any progress, at the first percent and midway.
    for (const int left_at : {0, 1, 37}) {
        SCOPED_TRACE(left_at);
        w.firmware_upgrade();
        tick_takes_the_request(f.state);
        f.state.firmware_update_progress = left_at;
        // The check sees the upgrade running once before it sees the stop, so the dialog is closed
        // from a state it has already displayed.
        w.update_display();
        f.state.firmware_update_stopped = true;
        w.update_display();

        expect_dialog_closed(f);
        // The check has to use up the stop and put the progress back, or the next upgrade would
        // start with the end of this one.
        EXPECT_FALSE(f.state.firmware_update_stopped);
        EXPECT_EQ(f.state.firmware_update_progress, 0);
        // An intake run comes before the label and the menu entry are read, to show that the
        // window is back to its connected state.
        w.insert_data();
        EXPECT_EQ(f.control<QLabel>("label_connection")->text(), "Connected KLD-540C 3.15");
        EXPECT_TRUE(upgrade_entry->isEnabled());
    }
    // The check closes the dialog silently here; a box of its own would repeat what the worker has
    // already told the operator.
    EXPECT_TRUE(f.notices.boxes().empty());

    // This last upgrade goes through the menu entry and the event loop instead of direct calls, so
    // it passes only if the timer is still running.
    upgrade_entry->trigger();
    tick_takes_the_request(f.state);
    f.state.firmware_update_progress = 12;
    ASSERT_TRUE(run_events_until([&] { return w.progress_dialog()->progress_label->text() == "12% complete"; }))
        << "the check goes on after an upgrade that stopped";
}

TEST(FirmwareUpgrade, CancelWithdrawsARequestThatStillWaits)
{
    struct Case {
        const char* name;
        bool taken_before_the_click;
    };
    // Both cases make the same click on a window of their own; they differ only in whether the
    // request flag was still up when it came.
    for (const Case& c : {Case{"waiting for a meter", false}, Case{"taken by the tick a moment before", true}}) {
        SCOPED_TRACE(c.name);
        WindowFixture f;
        guiMain& w = f.start_program();
        f.control<QAction>("firmwareUpgradeEntry")->trigger();
        // The button belongs to the dialog, and a successful cancel closes that dialog, so this
        // pointer is not used after the click.
        QPushButton* cancel = w.progress_dialog()->cancelButton;
        ASSERT_TRUE(cancel->isVisible());
        ASSERT_TRUE(cancel->isEnabled());
        if (c.taken_before_the_click)
            tick_takes_the_request(f.state);

        cancel->click();

        // The flag is down in both cases, withdrawn by the click in one and taken by the tick in
        // the other, so the dialog has to tell them apart.
        EXPECT_FALSE(f.state.request_firmware_update_flag);
        if (c.taken_before_the_click) {
            ASSERT_NE(w.progress_dialog(), nullptr) << "the upgrade has started: only the check may close it";
            // A click that came too late also takes the button away, as there is no longer a
            // request to withdraw.
            EXPECT_FALSE(w.progress_dialog()->cancelButton->isVisible());
            EXPECT_TRUE(busy(f));
        } else {
            expect_dialog_closed(f);
            EXPECT_EQ(f.state.firmware_update_progress, 0);
        }
    }
}

}

// With no meter the request waits, saying so, and is given up after 10 s with a box that says why.
TEST(FirmwareUpgrade, WithNoMeterTheDialogWaitsTenSecondsThenSaysNoMeterIsConnected)
{
    WindowFixture f;
    f.ports.unplug();
    guiMain& w = f.start_program();
    ASSERT_FALSE(f.state.connection);
    f.control<QAction>("firmwareUpgradeEntry")->trigger();
    ASSERT_NE(w.progress_dialog(), nullptr);
    EXPECT_EQ(w.progress_dialog()->progress_label->text(), "Waiting for the meter");

    f.clock.sleep_for(9s);
    w.update_display();
    ASSERT_NE(w.progress_dialog(), nullptr);
    EXPECT_TRUE(f.state.request_firmware_update_flag);
    EXPECT_TRUE(f.notices.boxes().empty());

    f.clock.sleep_for(1s);
    w.update_display();
    expect_dialog_closed(f);
    EXPECT_FALSE(f.state.request_firmware_update_flag);
    EXPECT_EQ(f.notices.boxes(),
        (std::vector<RecordedBox>{{BoxKind::error, "Firmware Upgrade",
            "No meter is connected, so nothing was upgraded: connect the meter's USB adapter, switch the meter on and "
            "run Firmware Upgrade again."}}));
}
