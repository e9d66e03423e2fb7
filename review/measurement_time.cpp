#include "review/measurement_time.h"

double MeasurementTimes::ms_since_epoch(const DateTime& time)
{
    constexpr qint64 MS_PER_MINUTE = 60 * 1000;
    constexpr qint64 MS_PER_SECOND = 1000;
    const DateTime hour{time.year, time.month, time.day, time.hour, 0, 0};
    if (hour != hour_) {
        hour_ = hour;
        hour_start_ = QDateTime(QDate(time.year, time.month, time.day), QTime(time.hour, 0)).toMSecsSinceEpoch();
    }
    return static_cast<double>(hour_start_ + time.minute * MS_PER_MINUTE + time.second * MS_PER_SECOND);
}
