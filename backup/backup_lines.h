#pragma once
// The two kinds of line a backup file holds besides descriptions: a measurement line
// ("2023-09-14 10:15:00,1.23E+05,10,100,") and the "Recorded on: " line of a header block, written
// and read back from their bytes. Pure functions on one line without its line end.

#include "link/data_point.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What the second line of a header block starts with; the time follows.
inline constexpr std::string_view RECORDED_ON = "Recorded on: ";

// "2023-09-14 10:15:00,1.23E+05,10,100," (each text followed by a comma), without a line end.
std::string measurement_line(const Measurement& measurement);

// Longer than any description the window's entry takes (32767 characters of up to three bytes
// each), so only a file that is no backup has a line this long.
constexpr std::size_t MAX_LINE_BYTES = 128 * 1024;

// Why a line is not a measurement.
struct LineFault {
    enum class Kind : std::uint8_t {
        field_count,   // not the four fields of a measurement
        date_time,     // not "YYYY-MM-DD HH:MM:SS"
        no_such_time,  // in that form, but no day or time of the calendar: 2026-02-29, 24:00:00
        resistance,
        period,
        voltage,
        // Every field reads, but the comma after the voltage is missing in a file whose lines
        // have it: the program's write of the line was cut short (told by the file's reader).
        cut_short,
        over_long,  // longer than MAX_LINE_BYTES (told by the file's reader)
    };
    Kind kind = Kind::field_count;
    std::string_view field;  // the field at fault, within the line read
    std::size_t fields = 0;  // how many the line has, for field_count
};

// What the operator is told about the fault: "the voltage 500 is not one the meter uses". The
// field's bytes are in it as they are, when short enough to help.
std::string fault_reason(const LineFault& fault);

// A measurement line read: the measurement when every field parses and is in range (a real
// calendar date and time, a finite resistance of at least 0 Ω, a period of 0 to 65535 s and a
// voltage text of the voltage table), otherwise why not.
struct MeasurementLine {
    std::optional<Measurement> measurement;
    LineFault fault;
    // The program ends every field with a comma, the last one too; a spreadsheet that saves the
    // file again drops the last. Which of the two forms a line has is for the file's reader to
    // judge, as only the file's other lines tell whether a line without it was cut short.
    bool comma_after_voltage = false;
};

// A field in double quotes, as spreadsheets may write text cells, is read without them.
MeasurementLine parse_measurement_line(std::string_view line);

// "2026-12-01 10:15:00" out of "Recorded on: 2026-12-01 10:15:00", when the time is a real one.
std::optional<std::string_view> recorded_on_time(std::string_view line);
