#pragma once
// The made-up firmware image the demo programs upgrade their emulated meter with, since no real
// image is shipped: named as the upgrade looks for the meter's, of a real image's size, the same
// bytes every time, and carrying the version its name gives, so an upgrade shows the change.

#include "emulator/meter_emulator.h"
#include "link/bytes.h"

#include <QString>

#include <string>

struct MadeUpFirmware {
    QString name;  // "KLD540C_3.16.bin"
    Bytes image;
    std::string version;  // "3.16"
};

// The image for the model the meter's application reports.
MadeUpFirmware made_up_firmware(const MeterEmulator& meter);

// Writes the image into `folder`, whole or not at all, so that a second program started meanwhile
// never reads half of it; returns its path. Throws std::runtime_error saying what failed.
QString write_made_up_firmware(const MadeUpFirmware& firmware, const QString& folder);
