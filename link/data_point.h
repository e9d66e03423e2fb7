#pragma once
// The meter's 24-byte data point record and its decoding into a measurement.

#include "link/bytes.h"
#include "link/meter_time.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// Record layout; multi-byte fields little-endian. Bytes 0 to 3 (start bytes, ID, length) are
// not tested: a record is judged by its checksum and field ranges alone.
namespace record_offset {
inline constexpr std::size_t CHECKSUMMED_FROM = 2;
inline constexpr std::size_t DATE = 4;         // meter date layout, seven bytes
inline constexpr std::size_t RESISTANCE = 11;  // 8 bytes: thousandths of an ohm
inline constexpr std::size_t RESISTANCE_SIZE = 8;
inline constexpr std::size_t PERIOD = 19;    // 2 bytes: seconds
inline constexpr std::size_t VOLTAGE = 21;   // code into `voltages`
inline constexpr std::size_t CHECKSUM = 22;  // 2 bytes, low first
}

struct Voltage {
    double volts;
    const char* text;
};

// Test voltage by code. Codes 8 to 255 have no entry.
inline constexpr std::array<Voltage, 8> voltages{{
    {0, "0"},
    {0.0001, "0.0001"},
    {0.001, "0.001"},
    {0.01, "0.01"},
    {0.1, "0.1"},
    {1, "1"},
    {10, "10"},
    {100, "100"},
}};

struct Measurement {
    DateTime date_time;
    double resistance = 0;  // ohms
    int period = 0;         // seconds
    std::uint8_t voltage_code = 0;

    const Voltage& voltage() const { return voltages[voltage_code]; }
};

enum class RecordFault { none, checksum, out_of_range };

struct DecodedRecord {
    RecordFault fault = RecordFault::none;
    Measurement measurement;
};

// Checks and decodes one record of SIZE_OF_DATA_POINT bytes.
DecodedRecord decode_record(ByteView record);

// A measurement the meter sent by itself while streaming: a whole record whose head is that of
// a streamed record (AA 55, the streaming request's ID, a record's length) and which decodes
// without fault. Download records carry the download's ID and are never taken for one.
std::optional<Measurement> streamed_record(ByteView bytes);
// Whether the bytes, however few, begin as a streamed record's head does.
bool starts_like_streamed_record(ByteView bytes);
// Whether the bytes, however few, begin as the head of a record of a download (AA 55, the download
// request's ID, a record's length).
bool starts_like_download_record(ByteView bytes);

// The texts of a measurement shared by the table, the backup file and the export.
struct MeasurementTexts {
    std::string date_time;   // 2023-09-14 10:15:00
    std::string resistance;  // 1.23E+05
    std::string period;      // 10
    std::string voltage;     // 100
};

std::string resistance_text(double ohms);
MeasurementTexts measurement_texts(const Measurement& measurement);
