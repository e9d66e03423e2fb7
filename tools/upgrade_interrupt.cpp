#include "tools/upgrade_interrupt.h"

#include "upgrade/upgrade_steps.h"

std::string meter_state_after_interrupt(int progress)
{
    const std::string run_again = "running meterctl upgrade again finishes the upgrade";
    if (progress < upgrade_step::IMAGE_CHOSEN)
        return "the upgrade had not begun, so the meter is as it was before: in its application unless an earlier "
               "upgrade left it in its bootloader";
    if (progress == upgrade_step::IMAGE_CHOSEN)
        return "the meter was being commanded into its bootloader: it is either as it was before or in its "
               "bootloader; meterctl identify tells which, and in its bootloader "
            + run_again;
    if (progress == upgrade_step::BOOTLOADER_ENTERED)
        return "the meter is in its bootloader and its application may be erased; it cannot measure until " + run_again;
    if (progress < upgrade_step::EXIT_SENT)
        return "the meter is in its bootloader and its new firmware is not started (the upgrade was at "
            + std::to_string(progress) + "%); it cannot measure until " + run_again;
    // A transfer at 99 % reads the same; identify tells that too, and the advice holds for both.
    if (progress < upgrade_step::COMPLETED)
        return "the meter has been told to leave its bootloader and is starting its new firmware; meterctl identify "
               "shows its version, and if it still names the bootloader, "
            + run_again;
    return "the upgrade had completed and the meter is starting its new firmware; meterctl identify shows its version";
}
