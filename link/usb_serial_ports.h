#pragma once
// The USB serial ports alone, read from sysfs. The monitor looks only for the meter's USB adapter,
// and Qt's list of every port takes tens of milliseconds (it asks udev about each tty and opens
// each 8250 port to test it), which the first tick spends before the window can show.

#include "link/qt_serial_port.h"

#include <vector>

inline constexpr const char* TTY_CLASS_FOLDER = "/sys/class/tty";

// Each ttyUSB* and ttyACM* of `tty_class_folder`, with the IDs, serial number and product name
// of the USB device it belongs to; IDs are missing while the device has not published them.
std::vector<SystemPort> usb_serial_ports(const char* tty_class_folder = TTY_CLASS_FOLDER);

// These ports and the /dev summary on Linux; Qt SerialPort's list of every port elsewhere.
SystemPortSource usb_serial_port_source();
