#pragma once
// The values of the link state's `firmware_update_progress`, in the order an upgrade writes them:
// 0, 1, 2, 3, the transfer's per cent (3 to 99), 98, 99, 100. The window's dialog and status
// line and meterctl show them, so each keeps its number.

namespace upgrade_step {

// No upgrade under way: the link state's first value, and what a new request or the follower of
// an ended upgrade puts back. Left so when the meter's model has no image.
inline constexpr int NOT_STARTED = 0;
// The image is chosen and checked, and the operator agreed; the command into the bootloader goes
// next. Left so when the bootloader does not answer.
inline constexpr int IMAGE_CHOSEN = 1;
// The meter is in its bootloader; its application is erased next.
inline constexpr int BOOTLOADER_ENTERED = 2;
// The erase is sent; the transfer goes next.
inline constexpr int ERASED = 3;
// While the transfer runs: the per cent of the image sent, held to these bounds, so that it never
// falls below ERASED and never reaches COMPLETED.
inline constexpr int LEAST_TRANSFER = ERASED;
inline constexpr int MOST_TRANSFER = 99;
// The transfer has ended; the command out of the bootloader goes next.
inline constexpr int TRANSFERRED = 98;
// The command out of the bootloader is sent; the meter starts its new firmware.
inline constexpr int EXIT_SENT = 99;
// The upgrade has completed, two seconds after EXIT_SENT.
inline constexpr int COMPLETED = 100;

// EXIT_SENT and MOST_TRANSFER are both 99: the value alone does not tell a transfer at 99 % from
// the exit sent. TRANSFERRED always stands between them, so a 99 read after a 98 is the exit.
// The window shows both as "done"; the transfer's 99 then falls back to 98 before the exit.

}
