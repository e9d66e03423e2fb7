#include "window/upgrade_follower.h"

#include "window/upgrade_progress_dialog.h"
#include "upgrade/upgrade_steps.h"
#include "link/link_clock.h"
#include "link/link_state.h"
#include "link/model_info.h"
#include "link/notices.h"
#include "link/printable_text.h"
#include "link/trace.h"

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

UpgradeFollower::UpgradeFollower(QWidget* window, LinkState& link_state, Notices& notices, LinkClock& clock,
    QPointer<progress>& dialog, std::function<void(bool busy)> show_busy)
    : window_(window)
    , link_state_(link_state)
    , notices_(notices)
    , clock_(clock)
    , dialog_(dialog)
    , show_busy_(std::move(show_busy))
{
    check_timer_.setSingleShot(true);
    connect(&check_timer_, &QTimer::timeout, this, &UpgradeFollower::check);
    end_timer_.setSingleShot(true);
    connect(&end_timer_, &QTimer::timeout, this, &UpgradeFollower::end_completed_upgrade);
}

void UpgradeFollower::start()
{
    // The dialog keeps the menu from the operator, but not from a scripted trigger: a second
    // dialog would leave the first one open with nothing to close it.
    if (dialog_)
        return;
    dialog_ = new progress(window_, upgrade_title_text(link_state_.model()));
    connect(dialog_->cancelButton, &QPushButton::clicked, this, &UpgradeFollower::withdraw_request);
    dialog_->update_progress(link_state_.connection.load() ? STARTING : WAITING_FOR_METER, 0);
    dialog_->offer_cancel(true);
    requested_at_ = clock_.elapsed();
    link_state_.request_firmware_update();
    show_busy_(true);
}

// The tick takes the request with an exchange too, so exactly one of the two gets it.
void UpgradeFollower::withdraw_request()
{
    if (link_state_.request_firmware_update_flag.exchange(false)) {
        close_dialog();
        show_busy_(false);
    } else if (dialog_) {
        dialog_->offer_cancel(false);
    }
}

void UpgradeFollower::check()
{
    const int value = link_state_.firmware_update_progress.load();
    trace_line(window_trace, "update_display firmware_update_progress = " + std::to_string(value));
    if (link_state_.firmware_update_stopped.exchange(false)) {
        end_stopped_upgrade();
        check_timer_.start(CHECK_PERIOD);
        return;
    }
    if (value == upgrade_step::COMPLETED) {
        end_timer_.start(CLOSING_DELAY);
        return;
    }
    check_timer_.start(CHECK_PERIOD);
    if (!dialog_)
        return;
    dialog_->offer_cancel(link_state_.request_firmware_update_flag.load());
    if (value == upgrade_step::NOT_STARTED) {
        if (link_state_.request_firmware_update_flag.load())
            follow_waiting_request();
        return;
    }
    // A transfer at 99 % reads the same as the exit sent, so it says "done" too.
    if (value == upgrade_step::EXIT_SENT)
        dialog_->update_progress(DONE, FULL_BAR);
    else
        dialog_->update_progress(QString::number(value) + QStringLiteral("% complete"), value);
}

// A request no tick has taken waits for a meter, and is given up after a while without one.
void UpgradeFollower::follow_waiting_request()
{
    if (link_state_.connection.load()) {
        dialog_->update_progress(STARTING, 0);
        return;
    }
    dialog_->update_progress(WAITING_FOR_METER, 0);
    if (clock_.elapsed() - requested_at_ < NO_METER_LIMIT)
        return;
    // The tick takes the request with an exchange too: exactly one of the two gets it.
    if (!link_state_.request_firmware_update_flag.exchange(false))
        return;
    close_dialog();
    show_busy_(false);
    notices_.show_box(BoxKind::error, NO_METER_TITLE, NO_METER_TEXT);
}

// The worker has already told the operator why it ended. The progress goes back to 0 so that the
// status line stops saying an upgrade is under way, and a new request can be made.
void UpgradeFollower::end_stopped_upgrade()
{
    close_dialog();
    show_busy_(false);
    link_state_.firmware_update_progress = upgrade_step::NOT_STARTED;
}

// The link carries on with the meter's new firmware by itself. The progress goes back to 0, so that
// the status line shows the meter again and another upgrade may follow.
void UpgradeFollower::end_completed_upgrade()
{
    show_busy_(false);
    close_dialog();
    link_state_.firmware_update_progress = upgrade_step::NOT_STARTED;
    check_timer_.start(CHECK_PERIOD);
    const UpgradeCompleteBox box = upgrade_complete_box(link_state_.firmware_update_unacknowledged_blocks.load(),
        link_state_.firmware_update_unacknowledged_commands.load(), link_state_.identity());
    notices_.show_box(box.kind, box.title, box.text);
}

// Closing hides it at once, so the rest of the application takes input again; it is deleted once
// the event that closed it (its own button's click, perhaps) has been handled.
void UpgradeFollower::close_dialog()
{
    if (!dialog_)
        return;
    dialog_->close();
    dialog_->deleteLater();
    dialog_ = nullptr;
}
