#pragma once
// Where a measurement's local date and time stands on the plot's time axis: milliseconds since
// the epoch, as Qt's date-time axis counts them.

#include "link/meter_time.h"

#include <QDateTime>

// Converts many times in a row. The local time's offset is looked up once per hour of the day,
// as the system's time-zone look-up costs far more than the rest; clocks change on the hour.
class MeasurementTimes {
public:
    double ms_since_epoch(const DateTime& time);

private:
    DateTime hour_{-1, -1, -1, -1, 0, 0};
    qint64 hour_start_ = 0;
};
