// The 24-byte data point record: any bytes decode without fault or are rejected, and a record
// that is accepted holds fields in range and prints as one backup line.

#include "fuzz/fuzz_check.h"
#include "backup/backup_lines.h"
#include "link/data_point.h"
#include "link/frames.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

void check_accepted(const Measurement& m)
{
    const DateTime& t = m.date_time;
    REQUIRE(t.is_valid());
    REQUIRE(t.year >= 2000 && t.year <= 2255);
    REQUIRE(t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31);
    REQUIRE(t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 && t.second < 60);
    REQUIRE(m.voltage_code < voltages.size());
    REQUIRE(m.period >= 0 && m.period <= 0xFFFF);
    REQUIRE(m.resistance >= 0);

    const std::string line = measurement_line(m);
    REQUIRE(std::count(line.begin(), line.end(), ',') == 4);
    REQUIRE(line.find('\n') == std::string::npos);
    REQUIRE(m.date_time.text().size() == 19);
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Every caller cuts records of exactly this size.
    if (size < SIZE_OF_DATA_POINT)
        return 0;
    const ByteView record(data, SIZE_OF_DATA_POINT);
    const DecodedRecord decoded = decode_record(record);
    const bool checksum_matches = frame_checksum(record.subspan(record_offset::CHECKSUMMED_FROM,
                                      record_offset::CHECKSUM - record_offset::CHECKSUMMED_FROM))
        == record[record_offset::CHECKSUM] + 256 * record[record_offset::CHECKSUM + 1];
    REQUIRE(checksum_matches == (decoded.fault != RecordFault::checksum));
    if (decoded.fault == RecordFault::none)
        check_accepted(decoded.measurement);
    return 0;
}
