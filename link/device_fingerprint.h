#pragma once
// Listing the serial ports through the system costs milliseconds of CPU, too much to do every
// second for nothing. The device nodes named tty* change whenever an adapter is plugged in,
// pulled out or replaced, so a summary of them tells cheaply when a new listing is needed.

#include <optional>
#include <string>

inline constexpr const char* DEVICE_FOLDER = "/dev";

// Name, inode, device number and change time of every tty* entry of `folder`; nothing where the
// platform has no such folder, and the ports must then be listed every time.
std::optional<std::string> serial_device_fingerprint(const char* folder = DEVICE_FOLDER);
