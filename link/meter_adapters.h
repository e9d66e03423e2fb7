#pragma once
// Which listed ports are on the meter's kind of USB serial adapter, in which order the link tries
// them, and which of them it leaves alone. The adapter's chip is common: other devices on the
// bench may use it too, and each open of their port can reset them.

#include "link/serial_port.h"

#include <QString>
#include <QStringList>

#include <vector>

// The meter's USB serial adapter: its vendor and product IDs, and how they appear in a port's
// hardware-ID text.
inline constexpr const char* ADAPTER_VID_PID = "0403:6015";
inline constexpr const char* ADAPTER_ID = "VID:PID=0403:6015";
bool is_meter_adapter(const PortInfo& port);
// The ports in ascending order of name, the order in which the link tries them and lists them.
std::vector<PortInfo> ports_by_name(std::vector<PortInfo> ports);
// The meter adapters among `ports`, by name.
std::vector<PortInfo> meter_adapters(std::vector<PortInfo> ports);
// The adapter's USB serial number from its hardware-ID text ("SER=..."); empty when it has none.
// It stays the same when a replug gives the port another name.
QString adapter_serial_number(const PortInfo& port);

// Devices on such adapters that answered the handshake with bytes no meter sends. The link does
// not open their ports again until they leave the port list: unplugged and plugged in again,
// or the program started again, they are tried once more.
class OtherDevices {
public:
    void leave_alone(const PortInfo& port);
    // Forgets the devices that are no longer listed.
    void forget_unlisted(const std::vector<PortInfo>& listed);
    bool left_alone(const PortInfo& port) const;
    // Their port names, by name.
    QStringList port_names() const;

private:
    std::vector<PortInfo> ports_;
};

// The adapters a connection attempt tries, in order: those not left alone, the one with the
// meter's serial number first (the meter keeps it when its port is renamed), then the rest by name.
std::vector<PortInfo> adapters_to_try(
    const std::vector<PortInfo>& adapters, const OtherDevices& others, const QString& meter_serial_number);
