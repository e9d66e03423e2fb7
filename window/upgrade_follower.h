#pragma once
// The operator's side of a firmware upgrade: Help > Firmware Upgrade opens the progress dialog and
// raises the request; the check follows `firmware_update_progress` once a second on the event
// loop and closes the dialog when the upgrade has completed; the program then carries on.
//
// Nothing may leave the modal dialog open with nothing to close it: a request that still waits
// for a meter can be cancelled from the dialog, an upgrade that the worker ended early (after
// telling the operator why) closes it, and a completed one closes it after a second.

#include "window/upgrade_progress_dialog.h"
#include "link/link_state.h"
#include "link/notices.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

class LinkClock;
class QWidget;

class UpgradeFollower final : public QObject {
    Q_OBJECT
public:
    // `dialog` is the window's `progressDialog`, made with `window` as its parent; `show_busy`
    // shows the window's busy pointer, or the normal one again.
    UpgradeFollower(QWidget* window, LinkState& link_state, Notices& notices, LinkClock& clock,
        QPointer<progress>& dialog, std::function<void(bool busy)> show_busy);

    // Opens the progress dialog and raises the upgrade request.
    void start();
    // One run of the check; each run arranges the next.
    void check();

private:
    void withdraw_request();
    void follow_waiting_request();
    void end_stopped_upgrade();
    void end_completed_upgrade();
    void close_dialog();

    QWidget* window_;
    LinkState& link_state_;
    Notices& notices_;
    LinkClock& clock_;
    QPointer<progress>& dialog_;
    std::function<void(bool busy)> show_busy_;
    QTimer check_timer_;
    // The pause between seeing a completed upgrade and closing its dialog.
    QTimer end_timer_;
    // On the link clock: when Help > Firmware Upgrade was chosen.
    std::chrono::milliseconds requested_at_{0};
};

// The box that tells the operator an upgrade has completed and what the meter runs now, as it
// answered after it. When the meter left image blocks or other bootloader commands
// unacknowledged, the box is a warning that says so, since the flash may then not be what was sent.
struct UpgradeCompleteBox {
    BoxKind kind;
    QString title;
    QString text;
};
UpgradeCompleteBox upgrade_complete_box(
    int unacknowledged_blocks, int unacknowledged_commands, const MeterIdentity& meter_now);
