#pragma once
// The meter's USB serial adapter holds short replies back for its latency timer (16 ms unless
// told otherwise) before passing them on. For exchanges of many short replies (an upgrade's
// acknowledged blocks, a bulk download) the link lowers the timer to 1 ms, on Linux through the
// adapter's latency_timer file, and puts the old value back afterwards. Where the file is
// missing or cannot be written the link goes on unchanged.

#include <QString>

// Lowers the latency timer of the adapter behind `port_name` for as long as it lives.
// `usb_serial_devices` is the folder that lists the adapters (/sys/bus/usb-serial/devices when
// empty). Never throws; every outcome is written to the trace.
class AdapterLatencyLowered {
public:
    AdapterLatencyLowered(const QString& usb_serial_devices, const QString& port_name);
    ~AdapterLatencyLowered();
    AdapterLatencyLowered(const AdapterLatencyLowered&) = delete;
    AdapterLatencyLowered& operator=(const AdapterLatencyLowered&) = delete;

private:
    QString latency_file_;
    // What the file held before, to be written back; empty when nothing was changed.
    QByteArray old_value_;
};
