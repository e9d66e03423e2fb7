// The operator's side of a firmware upgrade: Help > Firmware Upgrade opens the progress dialog and
// raises the request; the check follows `firmware_update_progress` once a second on the event
// loop and closes the dialog when the upgrade has completed; the program then carries on.
//
// Nothing may leave the modal dialog open with nothing to close it: a request that still waits
// for a meter can be cancelled from the dialog, an upgrade that the worker ended early (after
// telling the operator why) closes it, and a completed one closes it after a second.

#include "window/upgrade_progress_check.h"

#include "window/gui_main.h"
#include "link/trace.h"
#include "link/link_clock.h"
#include "link/link_state.h"
#include "link/notices.h"
#include "link/model_info.h"
#include "link/printable_text.h"
#include "window/upgrade_progress_dialog.h"
#include "upgrade/upgrade_steps.h"

#include <QAction>
#include <QMainWindow>
#include <QPushButton>

#include <chrono>
#include <string>

namespace {

constexpr std::chrono::seconds CHECK_PERIOD{1};
constexpr std::chrono::seconds CLOSING_DELAY{1};
constexpr int FULL_BAR = 100;

const QString STARTING = QStringLiteral("Starting");
const QString WAITING_FOR_METER = QStringLiteral("Waiting for the meter");
// How long a request waits for a meter to be connected before it is given up.
constexpr LinkClock::Duration NO_METER_LIMIT{10'000};
const QString NO_METER_TITLE = QStringLiteral("Firmware Upgrade");
const QString NO_METER_TEXT = QStringLiteral("No meter is connected, so nothing was upgraded: connect the meter's USB "
                                             "adapter, switch the meter on and run Firmware Upgrade again.");
const QString DONE = QStringLiteral("done");

QString counted(int count, const char* one, const char* many)
{
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

}

namespace {
QString meter_now_text(const MeterIdentity& meter)
{
    if (meter.model.isEmpty())
        return QStringLiteral("The meter did not answer after the upgrade: if it does not connect again within a few "
                              "seconds, turn it off and on again.");
    if (is_bootloader_model(meter.model))
        return QStringLiteral("The meter is still in its bootloader: turn it off, then on while holding CLEAR, and "
                              "run Firmware Upgrade again.");
    return QStringLiteral("The %1 now runs firmware %2.")
        .arg(printable_text(meter.model), printable_text(meter.version));
}
}

UpgradeCompleteBox upgrade_complete_box(
    int unacknowledged_blocks, int unacknowledged_commands, const MeterIdentity& meter_now)
{
    const QString title = QStringLiteral("Update Complete ");
    const QString now = meter_now_text(meter_now);
    if (unacknowledged_blocks <= 0 && unacknowledged_commands <= 0)
        return {BoxKind::information, title, now};
    return {BoxKind::warning, title,
        now + QStringLiteral("\nThe meter did not acknowledge ")
            + counted(unacknowledged_blocks, "image block", "image blocks") + QStringLiteral(" and ")
            + counted(unacknowledged_commands, "command", "commands")
            + QStringLiteral(", so the firmware may not have been written correctly: switch the meter off, then on "
                             "while holding CLEAR, and run Firmware Upgrade again.")};
}

void guiMain::firmware_upgrade()
{
    // The dialog keeps the menu from the operator, but not from a scripted trigger: a second
    // dialog would leave the first one open with nothing to close it.
    if (progressDialog)
        return;
    progressDialog = new progress(master, upgrade_title_text(link_state_.model()));
    connect(progressDialog->cancelButton, &QPushButton::clicked, this, &guiMain::withdraw_upgrade_request);
    progressDialog->update_progress(link_state_.connection.load() ? STARTING : WAITING_FOR_METER, 0);
    progressDialog->offer_cancel(true);
    upgrade_requested_at_ = seams_.clock->elapsed();
    link_state_.request_firmware_update();
    show_busy_cursor();
}

// The tick takes the request with an exchange too, so exactly one of the two gets it.
void guiMain::withdraw_upgrade_request()
{
    if (link_state_.request_firmware_update_flag.exchange(false)) {
        close_progress_dialog();
        show_normal_cursor();
    } else if (progressDialog) {
        progressDialog->offer_cancel(false);
    }
}

void guiMain::update_display()
{
    const int value = link_state_.firmware_update_progress.load();
    trace_line(window_trace, "update_display firmware_update_progress = " + std::to_string(value));
    if (link_state_.firmware_update_stopped.exchange(false)) {
        end_stopped_upgrade();
        display_timer_.start(CHECK_PERIOD);
        return;
    }
    if (value == upgrade_step::COMPLETED) {
        upgrade_end_timer_.start(CLOSING_DELAY);
        return;
    }
    display_timer_.start(CHECK_PERIOD);
    if (!progressDialog)
        return;
    progressDialog->offer_cancel(link_state_.request_firmware_update_flag.load());
    if (value == upgrade_step::NOT_STARTED) {
        if (link_state_.request_firmware_update_flag.load())
            follow_waiting_request();
        return;
    }
    // A transfer at 99 % reads the same as the exit sent, so it says "done" too.
    if (value == upgrade_step::EXIT_SENT)
        progressDialog->update_progress(DONE, FULL_BAR);
    else
        progressDialog->update_progress(QString::number(value) + QStringLiteral("% complete"), value);
}

// A request no tick has taken waits for a meter, and is given up after a while without one.
void guiMain::follow_waiting_request()
{
    if (link_state_.connection.load()) {
        progressDialog->update_progress(STARTING, 0);
        return;
    }
    progressDialog->update_progress(WAITING_FOR_METER, 0);
    if (seams_.clock->elapsed() - upgrade_requested_at_ < NO_METER_LIMIT)
        return;
    // The tick takes the request with an exchange too: exactly one of the two gets it.
    if (!link_state_.request_firmware_update_flag.exchange(false))
        return;
    close_progress_dialog();
    show_normal_cursor();
    seams_.notices->show_box(BoxKind::error, NO_METER_TITLE, NO_METER_TEXT);
}

// The worker has already told the operator why it ended. The progress goes back to 0 so that the
// status line stops saying an upgrade is under way, and a new request can be made.
void guiMain::end_stopped_upgrade()
{
    close_progress_dialog();
    show_normal_cursor();
    link_state_.firmware_update_progress = upgrade_step::NOT_STARTED;
}

// The link carries on with the meter's new firmware by itself. The progress goes back to 0, so that
// the status line shows the meter again and another upgrade may follow.
void guiMain::end_completed_upgrade()
{
    show_normal_cursor();
    close_progress_dialog();
    link_state_.firmware_update_progress = upgrade_step::NOT_STARTED;
    display_timer_.start(CHECK_PERIOD);
    const UpgradeCompleteBox box = upgrade_complete_box(link_state_.firmware_update_unacknowledged_blocks.load(),
        link_state_.firmware_update_unacknowledged_commands.load(), link_state_.identity());
    seams_.notices->show_box(box.kind, box.title, box.text);
}

// Closing hides it at once, so the rest of the application takes input again; it is deleted once
// the event that closed it (its own button's click, perhaps) has been handled.
void guiMain::close_progress_dialog()
{
    if (!progressDialog)
        return;
    progressDialog->close();
    progressDialog->deleteLater();
    progressDialog = nullptr;
}
