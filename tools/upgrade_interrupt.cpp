#include "tools/upgrade_interrupt.h"

namespace {
// The progress values of an upgrade, as the upgrade sequence writes them.
constexpr int ENTERING_BOOTLOADER = 1;
constexpr int ERASING = 2;
constexpr int LEAVING_BOOTLOADER = 99;
constexpr int COMPLETED = 100;
}

std::string meter_state_after_interrupt(int progress)
{
    const std::string run_again = "running meterctl upgrade again finishes the upgrade";
    if (progress < ENTERING_BOOTLOADER)
        return "the upgrade had not begun, so the meter is as it was before: in its application unless an earlier "
               "upgrade left it in its bootloader";
    if (progress == ENTERING_BOOTLOADER)
        return "the meter was being commanded into its bootloader: it is either as it was before or in its "
               "bootloader; meterctl identify tells which, and in its bootloader "
            + run_again;
    if (progress == ERASING)
        return "the meter is in its bootloader and its application may be erased; it cannot measure until " + run_again;
    if (progress < LEAVING_BOOTLOADER)
        return "the meter is in its bootloader and its new firmware is not started (the upgrade was at "
            + std::to_string(progress) + "%); it cannot measure until " + run_again;
    if (progress < COMPLETED)
        return "the meter has been told to leave its bootloader and is starting its new firmware; meterctl identify "
               "shows its version, and if it still names the bootloader, "
            + run_again;
    return "the upgrade had completed and the meter is starting its new firmware; meterctl identify shows its version";
}
