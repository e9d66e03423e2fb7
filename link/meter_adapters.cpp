#include "link/meter_adapters.h"

#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace {
bool same_device(const PortInfo& a, const PortInfo& b) { return a.name == b.name && a.hardware_id == b.hardware_id; }
}

bool is_meter_adapter(const PortInfo& port) { return port.hardware_id.contains(QLatin1String(ADAPTER_ID)); }

std::vector<PortInfo> ports_by_name(std::vector<PortInfo> ports)
{
    std::sort(ports.begin(), ports.end(), [](const PortInfo& a, const PortInfo& b) { return a.name < b.name; });
    return ports;
}

std::vector<PortInfo> meter_adapters(std::vector<PortInfo> ports)
{
    std::erase_if(ports, [](const PortInfo& port) { return !is_meter_adapter(port); });
    return ports_by_name(std::move(ports));
}

QString adapter_serial_number(const PortInfo& port)
{
    static const QRegularExpression serial(QStringLiteral(R"((?:^| )SER=(\S+))"));
    return serial.match(port.hardware_id).captured(1);
}

void OtherDevices::leave_alone(const PortInfo& port)
{
    if (!left_alone(port))
        ports_.push_back(port);
}

void OtherDevices::forget_unlisted(const std::vector<PortInfo>& listed)
{
    std::erase_if(ports_, [&](const PortInfo& port) {
        return std::none_of(
            listed.begin(), listed.end(), [&](const PortInfo& each) { return same_device(each, port); });
    });
}

bool OtherDevices::left_alone(const PortInfo& port) const
{
    return std::any_of(ports_.begin(), ports_.end(), [&](const PortInfo& each) { return same_device(each, port); });
}

QStringList OtherDevices::port_names() const
{
    QStringList names;
    for (const PortInfo& port : ports_)
        names << port.name;
    names.sort();
    return names;
}

std::vector<PortInfo> adapters_to_try(
    const std::vector<PortInfo>& adapters, const OtherDevices& others, const QString& meter_serial_number)
{
    std::vector<PortInfo> ordered;
    std::copy_if(adapters.begin(), adapters.end(), std::back_inserter(ordered),
        [&](const PortInfo& port) { return !others.left_alone(port); });
    std::stable_partition(ordered.begin(), ordered.end(), [&](const PortInfo& port) {
        return !meter_serial_number.isEmpty() && adapter_serial_number(port) == meter_serial_number;
    });
    return ordered;
}
