#pragma once
// Dates and times as the meter keeps them: local time, whole seconds, no time zone.
// The meter's seven-byte date layout is shared by data point records and clock messages.

#include "link/bytes.h"

#include <QDateTime>

#include <array>
#include <compare>
#include <cstdint>
#include <string>

struct DateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;

    auto operator<=>(const DateTime&) const = default;

    // A real calendar date (Gregorian leap years) and a time of day.
    bool is_valid() const;
    // "YYYY-MM-DD HH:MM:SS"
    std::string text() const;
    // "MM/DD/YYYY HH:MM:SS " as the clock dialogs show it (the empty time-zone name leaves the blank).
    std::string clock_text() const;

    static DateTime from_qt(const QDateTime& local);
};

// Meter date layout: seven bytes.
namespace meter_date {
inline constexpr std::size_t SECOND = 0;
inline constexpr std::size_t MINUTE = 1;
inline constexpr std::size_t HOUR = 2;
inline constexpr std::size_t DAY = 3;
inline constexpr std::size_t WEEKDAY = 4;  // 0 = Sunday; never read back
inline constexpr std::size_t MONTH = 5;
inline constexpr std::size_t YEAR = 6;  // year minus 2000
inline constexpr std::size_t SIZE = 7;
inline constexpr int BASE_YEAR = 2000;
}

// Reads the seven bytes; the weekday is ignored. The result may be invalid.
DateTime decode_meter_date(ByteView seven);

// The seven bytes for a local date and time; the year is sent modulo 100.
std::array<std::uint8_t, meter_date::SIZE> encode_meter_date(const QDateTime& local);
