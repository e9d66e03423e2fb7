#pragma once
// A link to the emulated meter in virtual time, with recorded boxes and hand-run ticks.

#include "testbed/manual_ticks.h"
#include "testbed/recording_notices.h"
#include "upgrade/firmware_upgrade.h"
#include "emulator/emulated_port.h"
#include "emulator/meter_emulator.h"
#include "emulator/virtual_clock.h"
#include "link/uploadData.h"

#include <optional>

struct EmulatedLink {
    VirtualClock clock;
    MeterEmulator meter;
    EmulatedPorts ports;
    RecordingNotices notices;
    ManualTicks ticks{clock};
    LinkState state;
    std::optional<Connect> link;

    explicit EmulatedLink(MeterModel model = MeterModel::kld_540c)
        : meter(model, [this] { return clock.local_now(); })
        , ports(meter, clock)
    {
    }

    LinkDevices devices()
    {
        LinkDevices wired(&ports, &clock, &notices, &ticks);
        wired.firmware_upgrade = run_firmware_upgrade;
        return wired;
    }
    // Builds the link, which runs its first tick at once.
    Connect& start()
    {
        link.emplace(state, devices());
        return *link;
    }
    void tick() { ticks.run_next(); }
};
