#pragma once
// One meter on one port, driven by meterctl through the link's own code. The link's first tick
// runs the connection attempt (open, handshake, model request) on the port meterctl opened; no
// further tick is ever armed, so the once-a-second monitor never runs, and the commands call the
// link's operations themselves.

#include "link/link_clock.h"
#include "link/qt_serial_port.h"
#include "link/tick_scheduler.h"
#include "link/uploadData.h"

#include <optional>

// Lists the port meterctl chose, already open, as the meter's adapter, so the first tick takes it.
class ChosenPort final : public SerialPorts {
public:
    // Throws SerialError when the port cannot be opened.
    ChosenPort(SerialPorts& system_ports, const QString& name);

    std::vector<PortInfo> list() override;
    // Hands over the port opened at construction; a later open goes to the system again.
    std::unique_ptr<SerialPort> open(const QString& name) override;

private:
    SerialPorts& system_ports_;
    QString name_;
    std::unique_ptr<SerialPort> opened_;
};

// Drops every armed tick: meterctl runs the link's operations on its own thread instead.
class FirstTickOnly final : public TickScheduler {
public:
    void arm_next_tick(std::function<void()>) override {}
    QThread* tick_thread() override { return nullptr; }
};

class MeterSession {
public:
    // Opens the port and identifies the meter, with `state` as the link's state, which outlives the
    // session. `firmware_image` is what an upgrade sends instead of the image for the meter's
    // model; empty to choose by model. Throws SerialError when the port cannot be opened.
    MeterSession(const QString& port_name, LinkState& state, Notices& notices, const QString& firmware_image = {});

    Connect& link() { return *link_; }
    const Connect& link() const { return *link_; }
    const QString& port_name() const { return port_name_; }
    // The handshake passed: a meter of the family answered.
    bool connected() const { return state_.connection; }
    // The fully supported meter answered.
    bool is_kld540c() const { return state_.kld540c_connected; }

private:
    QString port_name_;
    QtSerialPorts system_ports_;
    ChosenPort chosen_port_;
    SystemClock clock_;
    FirstTickOnly ticks_;
    LinkState& state_;
    std::optional<Connect> link_;
};
