#include "link/meter_time.h"

#include <cstdio>

namespace {
bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : days[month - 1];
}
}

bool DateTime::is_valid() const
{
    return month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month) && hour >= 0 && hour <= 23
        && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

std::string DateTime::text() const
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return buffer;
}

std::string DateTime::clock_text() const
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d %02d:%02d:%02d ", month, day, year, hour, minute, second);
    return buffer;
}

DateTime DateTime::from_qt(const QDateTime& local)
{
    const QDate date = local.date();
    const QTime time = local.time();
    return {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
}

DateTime decode_meter_date(ByteView seven)
{
    using namespace meter_date;
    return {BASE_YEAR + seven[YEAR], seven[MONTH], seven[DAY], seven[HOUR], seven[MINUTE], seven[SECOND]};
}

std::array<std::uint8_t, meter_date::SIZE> encode_meter_date(const QDateTime& local)
{
    using namespace meter_date;
    const QDate date = local.date();
    const QTime time = local.time();
    std::array<std::uint8_t, SIZE> bytes{};
    bytes[SECOND] = static_cast<std::uint8_t>(time.second());
    bytes[MINUTE] = static_cast<std::uint8_t>(time.minute());
    bytes[HOUR] = static_cast<std::uint8_t>(time.hour());
    bytes[DAY] = static_cast<std::uint8_t>(date.day());
    bytes[WEEKDAY] = static_cast<std::uint8_t>(date.dayOfWeek() % 7);  // Qt counts Monday = 1 ... Sunday = 7
    bytes[MONTH] = static_cast<std::uint8_t>(date.month());
    bytes[YEAR] = static_cast<std::uint8_t>(date.year() % 100);
    return bytes;
}
