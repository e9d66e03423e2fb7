#include "emulator/record_encoding.h"

#include <QDate>

#include <cmath>

namespace {
void put_le(Bytes& bytes, std::size_t offset, std::uint64_t value, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint8_t weekday_from_sunday(const DateTime& date_time)
{
    const QDate date(date_time.year, date_time.month, date_time.day);
    return date.isValid() ? static_cast<std::uint8_t>(date.dayOfWeek() % 7) : 0;  // Qt: Sunday = 7
}

void restamp_checksum(Bytes& record, std::uint16_t sum) { put_le(record, record_offset::CHECKSUM, sum, 2); }

std::uint16_t record_checksum(const Bytes& record)
{
    using namespace record_offset;
    return frame_checksum(ByteView(record).subspan(CHECKSUMMED_FROM, CHECKSUM - CHECKSUMMED_FROM));
}
}

Bytes encode_record(const Measurement& measurement, std::uint8_t id)
{
    const DateTime& t = measurement.date_time;
    Bytes payload(RECORD_PAYLOAD_LENGTH);
    const std::size_t date = record_offset::DATE - frame_offset::PAYLOAD;
    payload[date + meter_date::SECOND] = static_cast<std::uint8_t>(t.second);
    payload[date + meter_date::MINUTE] = static_cast<std::uint8_t>(t.minute);
    payload[date + meter_date::HOUR] = static_cast<std::uint8_t>(t.hour);
    payload[date + meter_date::DAY] = static_cast<std::uint8_t>(t.day);
    payload[date + meter_date::WEEKDAY] = weekday_from_sunday(t);
    payload[date + meter_date::MONTH] = static_cast<std::uint8_t>(t.month);
    payload[date + meter_date::YEAR] = static_cast<std::uint8_t>(t.year - meter_date::BASE_YEAR);
    const auto milliohms = static_cast<std::uint64_t>(std::round(measurement.resistance * 1000.0));
    put_le(payload, record_offset::RESISTANCE - frame_offset::PAYLOAD, milliohms, record_offset::RESISTANCE_SIZE);
    put_le(payload, record_offset::PERIOD - frame_offset::PAYLOAD, static_cast<std::uint64_t>(measurement.period), 2);
    payload[record_offset::VOLTAGE - frame_offset::PAYLOAD] = measurement.voltage_code;
    return build_frame(id, payload, ChecksumOrder::low_first);
}

void corrupt_record(Bytes& record, RecordCorruption corruption)
{
    using namespace record_offset;
    switch (corruption) {
    case RecordCorruption::checksum:
        restamp_checksum(record, static_cast<std::uint16_t>(record_checksum(record) + 1));
        return;
    case RecordCorruption::february_30:
        record[DATE + meter_date::MONTH] = 2;
        record[DATE + meter_date::DAY] = 30;
        break;
    case RecordCorruption::hour_24:
        record[DATE + meter_date::HOUR] = 24;
        break;
    case RecordCorruption::voltage_code_8:
        record[VOLTAGE] = 8;
        break;
    }
    restamp_checksum(record, record_checksum(record));
}
