#include "review/backup_lines.h"

#include <charconv>
#include <cmath>

namespace {

constexpr std::string_view RECORDED_ON = "Recorded on: ";
constexpr int MAX_PERIOD = 65535;

// "YYYY-MM-DD HH:MM:SS": where each number starts and its digits.
struct DateField {
    std::size_t at;
    std::size_t digits;
    int DateTime::*field;
};
constexpr DateField DATE_FIELDS[] = {
    {0, 4, &DateTime::year},
    {5, 2, &DateTime::month},
    {8, 2, &DateTime::day},
    {11, 2, &DateTime::hour},
    {14, 2, &DateTime::minute},
    {17, 2, &DateTime::second},
};
constexpr std::string_view DATE_PATTERN = "0000-00-00 00:00:00";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::optional<DateTime> parse_date_time(std::string_view text)
{
    if (text.size() != DATE_PATTERN.size())
        return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (is_digit(DATE_PATTERN[i]) ? !is_digit(text[i]) : text[i] != DATE_PATTERN[i])
            return std::nullopt;
    DateTime time;
    for (const DateField& f : DATE_FIELDS) {
        int value = 0;
        for (std::size_t i = f.at; i < f.at + f.digits; ++i)
            value = value * 10 + (text[i] - '0');
        time.*f.field = value;
    }
    if (!time.is_valid())
        return std::nullopt;
    return time;
}

std::optional<double> parse_resistance(std::string_view text)
{
    double ohms = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ohms);
    // A minus sign, even on zero, is no resistance the meter measures.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(ohms) || std::signbit(ohms))
        return std::nullopt;
    return ohms;
}

std::optional<int> parse_period(std::string_view text)
{
    if (text.empty() || !is_digit(text.front()))
        return std::nullopt;
    int seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || seconds > MAX_PERIOD)
        return std::nullopt;
    return seconds;
}

std::optional<std::uint8_t> parse_voltage(std::string_view text)
{
    for (std::size_t code = 0; code < voltages.size(); ++code)
        if (text == voltages[code].text)
            return static_cast<std::uint8_t>(code);
    return std::nullopt;
}

// The text up to the next comma, and the rest after it; nothing when no comma follows.
std::optional<std::string_view> take_field(std::string_view& line)
{
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    const std::string_view field = line.substr(0, comma);
    line.remove_prefix(comma + 1);
    return field;
}

}

std::optional<Measurement> parse_measurement_line(std::string_view line)
{
    const auto date_text = take_field(line);
    const auto resistance_field = take_field(line);
    const auto period_text = take_field(line);
    const auto voltage_text = take_field(line);
    if (!voltage_text || !line.empty())
        return std::nullopt;
    const auto date_time = parse_date_time(*date_text);
    const auto resistance = parse_resistance(*resistance_field);
    const auto period = parse_period(*period_text);
    const auto voltage = parse_voltage(*voltage_text);
    if (!date_time || !resistance || !period || !voltage)
        return std::nullopt;
    return Measurement{*date_time, *resistance, *period, *voltage};
}

std::optional<std::string_view> recorded_on_time(std::string_view line)
{
    if (!line.starts_with(RECORDED_ON))
        return std::nullopt;
    const std::string_view time = line.substr(RECORDED_ON.size());
    if (!parse_date_time(time))
        return std::nullopt;
    return time;
}
