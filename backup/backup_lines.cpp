#include "backup/backup_lines.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>

namespace {

constexpr int MAX_PERIOD = 65535;
constexpr std::size_t MEASUREMENT_FIELDS = 4;
// A longer field is left out of a reason: what is wrong with it is plain without it.
constexpr std::size_t MOST_FIELD_BYTES_SAID = 24;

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
constexpr std::string_view DATE_EXAMPLE = "2026-12-18 09:08:06";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool has_date_time_form(std::string_view text)
{
    if (text.size() != DATE_PATTERN.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (is_digit(DATE_PATTERN[i]) ? !is_digit(text[i]) : text[i] != DATE_PATTERN[i])
            return false;
    return true;
}

// The time of a text in the form of DATE_PATTERN, when the calendar has it.
std::optional<DateTime> real_date_time(std::string_view text)
{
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

// The voltage table's texts with their lengths, so that a line's voltage is matched without
// measuring each text again.
constexpr auto VOLTAGE_TEXTS = [] {
    std::array<std::string_view, voltages.size()> texts;
    for (std::size_t code = 0; code < voltages.size(); ++code)
        texts[code] = voltages[code].text;
    return texts;
}();

std::optional<std::uint8_t> parse_voltage(std::string_view text)
{
    for (std::size_t code = 0; code < VOLTAGE_TEXTS.size(); ++code)
        if (text == VOLTAGE_TEXTS[code])
            return static_cast<std::uint8_t>(code);
    return std::nullopt;
}

// The field at the start of `line`, which loses it and the comma after it, so that it is empty
// once the last field is taken. A field in quotes ends at the closing quote when a comma or the
// line's end follows; any other quote is part of a field.
std::string_view take_field(std::string_view& line)
{
    if (line.starts_with('"')) {
        const std::size_t close = line.find('"', 1);
        if (close != std::string_view::npos && (close + 1 == line.size() || line[close + 1] == ',')) {
            const std::string_view field = line.substr(1, close - 1);
            line.remove_prefix(std::min(close + 2, line.size()));
            return field;
        }
    }
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos)
        return std::exchange(line, {});
    const std::string_view field = line.substr(0, comma);
    line.remove_prefix(comma + 1);
    return field;
}

// The four fields of a measurement line, or how many fields the line has when not four. A comma
// at the line's end ends its last field.
struct SplitLine {
    std::array<std::string_view, MEASUREMENT_FIELDS> fields;
    std::size_t count = 0;
};

SplitLine split_fields(std::string_view line)
{
    SplitLine split;
    do {
        const std::string_view field = take_field(line);
        if (split.count < MEASUREMENT_FIELDS)
            split.fields[split.count] = field;
        ++split.count;
    } while (!line.empty());
    return split;
}

MeasurementLine faulty(LineFault::Kind kind, std::string_view field) { return {std::nullopt, {kind, field, 0}, false}; }

// "the voltage 500" or, for a field empty or too long to help, "the voltage".
std::string named(std::string_view what, std::string_view field)
{
    std::string text(what);
    if (!field.empty() && field.size() <= MOST_FIELD_BYTES_SAID)
        text.append(" ").append(field);
    return text;
}

}

std::string fault_reason(const LineFault& fault)
{
    using Kind = LineFault::Kind;
    switch (fault.kind) {
    case Kind::field_count:
        return "it has " + std::to_string(fault.fields) + (fault.fields == 1 ? " field" : " fields")
            + " where a measurement has " + std::to_string(MEASUREMENT_FIELDS);
    case Kind::date_time:
        return named("the date and time", fault.field) + " is not in the form " + std::string(DATE_EXAMPLE);
    case Kind::no_such_time:
        return named("the date and time", fault.field) + " does not exist";
    case Kind::resistance:
        return named("the resistance", fault.field) + " is not a number of ohms of 0 or more";
    case Kind::period:
        return named("the period", fault.field) + " is not a whole number of seconds from 0 to "
            + std::to_string(MAX_PERIOD);
    case Kind::voltage:
        return named("the voltage", fault.field) + " is not one the meter uses";
    case Kind::cut_short:
        return "it has no comma after the voltage, as the file's other lines have: a write was cut short";
    case Kind::over_long:
        return "it is longer than " + std::to_string(MAX_LINE_BYTES / 1024) + " KiB, which no backup line is";
    }
    return {};
}

std::string measurement_line(const Measurement& measurement)
{
    const MeasurementTexts t = measurement_texts(measurement);
    return t.date_time + ',' + t.resistance + ',' + t.period + ',' + t.voltage + ',';
}

MeasurementLine parse_measurement_line(std::string_view line)
{
    const SplitLine split = split_fields(line);
    if (split.count != MEASUREMENT_FIELDS) {
        MeasurementLine result = faulty(LineFault::Kind::field_count, {});
        result.fault.fields = split.count;
        return result;
    }
    const auto [date_text, resistance_text, period_text, voltage_text] = split.fields;
    if (!has_date_time_form(date_text))
        return faulty(LineFault::Kind::date_time, date_text);
    const auto date_time = real_date_time(date_text);
    if (!date_time)
        return faulty(LineFault::Kind::no_such_time, date_text);
    const auto resistance = parse_resistance(resistance_text);
    if (!resistance)
        return faulty(LineFault::Kind::resistance, resistance_text);
    const auto period = parse_period(period_text);
    if (!period)
        return faulty(LineFault::Kind::period, period_text);
    const auto voltage = parse_voltage(voltage_text);
    if (!voltage)
        return faulty(LineFault::Kind::voltage, voltage_text);
    return {Measurement{*date_time, *resistance, *period, *voltage}, {}, line.ends_with(',')};
}

std::optional<std::string_view> recorded_on_time(std::string_view line)
{
    if (!line.starts_with(RECORDED_ON))
        return std::nullopt;
    const std::string_view time = line.substr(RECORDED_ON.size());
    if (!has_date_time_form(time) || !real_date_time(time))
        return std::nullopt;
    return time;
}
