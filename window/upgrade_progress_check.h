#pragma once
// The parts of the firmware progress check that need no window.

#include "link/link_state.h"
#include "link/notices.h"

#include <QString>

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
