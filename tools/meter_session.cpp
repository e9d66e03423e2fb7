#include "tools/meter_session.h"

#include "upgrade/firmware_upgrade.h"

ChosenPort::ChosenPort(SerialPorts& system_ports, const QString& name)
    : system_ports_(system_ports)
    , name_(name)
    , opened_(system_ports.open(name))
{
}

std::vector<PortInfo> ChosenPort::list()
{
    // The tick connects only to ports that carry the adapter's ID.
    return {
        {name_, QStringLiteral("chosen by meterctl"), QStringLiteral("%1 (chosen)").arg(QLatin1String(ADAPTER_ID))}};
}

std::unique_ptr<SerialPort> ChosenPort::open(const QString& name)
{
    if (opened_ && name == name_)
        return std::move(opened_);
    return system_ports_.open(name);
}

MeterSession::MeterSession(const QString& port_name, LinkState& state, Notices& notices, const QString& firmware_image)
    : port_name_(port_name)
    , chosen_port_(system_ports_, port_name)
    , state_(state)
{
    LinkDevices devices(&chosen_port_, &clock_, &notices, &ticks_);
    devices.firmware_image = firmware_image;
    devices.firmware_upgrade = run_firmware_upgrade;
    devices.upgrade_command = QStringLiteral("meterctl upgrade");
    link_.emplace(state_, devices);
}
