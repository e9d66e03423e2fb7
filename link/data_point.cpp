#include "link/data_point.h"

#include "link/frames.h"

#include <algorithm>
#include <charconv>
#include <iterator>

DecodedRecord decode_record(ByteView record)
{
    using namespace record_offset;
    DecodedRecord decoded;
    const std::uint16_t sum = frame_checksum(record.subspan(CHECKSUMMED_FROM, CHECKSUM - CHECKSUMMED_FROM));
    if (sum != read_le(record.subspan(CHECKSUM, 2))) {
        decoded.fault = RecordFault::checksum;
        return decoded;
    }
    Measurement& m = decoded.measurement;
    m.date_time = decode_meter_date(record.subspan(DATE, meter_date::SIZE));
    m.resistance = static_cast<double>(read_le(record.subspan(RESISTANCE, RESISTANCE_SIZE))) / 1000.0;
    m.period = static_cast<int>(read_le(record.subspan(PERIOD, 2)));
    m.voltage_code = record[VOLTAGE];
    if (!m.date_time.is_valid() || m.voltage_code >= voltages.size())
        decoded.fault = RecordFault::out_of_range;
    return decoded;
}

namespace {
using RecordHead = std::array<std::uint8_t, 4>;
const RecordHead STREAMED_RECORD_HEAD{START_1, START_2, SINGLE_POINT_ID, SIZE_OF_DATA_POINT - FRAME_OVERHEAD};
const RecordHead DOWNLOAD_RECORD_HEAD{START_1, START_2, BULK_DATA_ID, SIZE_OF_DATA_POINT - FRAME_OVERHEAD};

bool starts_like(ByteView bytes, const RecordHead& head)
{
    const std::size_t compared = std::min(bytes.size(), head.size());
    return compared > 0 && std::equal(bytes.begin(), bytes.begin() + compared, head.begin());
}
}

bool starts_like_streamed_record(ByteView bytes) { return starts_like(bytes, STREAMED_RECORD_HEAD); }

bool starts_like_download_record(ByteView bytes) { return starts_like(bytes, DOWNLOAD_RECORD_HEAD); }

std::optional<Measurement> streamed_record(ByteView bytes)
{
    if (bytes.size() != SIZE_OF_DATA_POINT || !starts_like_streamed_record(bytes))
        return std::nullopt;
    const DecodedRecord decoded = decode_record(bytes);
    if (decoded.fault != RecordFault::none)
        return std::nullopt;
    return decoded.measurement;
}

std::string resistance_text(double ohms)
{
    // to_chars keeps the point whatever the C locale; printf would write the operator's decimal
    // comma and split the backup line's fields. The buffer holds any double in this form.
    char buffer[32];
    char* const end = std::to_chars(std::begin(buffer), std::end(buffer), ohms, std::chars_format::scientific, 2).ptr;
    std::string text(std::begin(buffer), end);
    std::replace(text.begin(), text.end(), 'e', 'E');
    return text;
}

MeasurementTexts measurement_texts(const Measurement& measurement)
{
    return {measurement.date_time.text(), resistance_text(measurement.resistance), std::to_string(measurement.period),
        measurement.voltage().text};
}
