#pragma once
// Data point records as the meter sends them: the inverse of decode_record, and the ways the
// emulator spoils one on purpose.

#include "emulator/meter_faults.h"
#include "link/bytes.h"
#include "link/data_point.h"
#include "link/frames.h"

#include <cstdint>

// Payload of a record: date, resistance, period and voltage code.
inline constexpr std::uint8_t RECORD_PAYLOAD_LENGTH = 18;

// A 24-byte record of `measurement`. Stored records carry BULK_DATA_ID, streamed ones
// SINGLE_POINT_ID. The year is sent as year - 2000; a date that is no real date is sent as it
// stands, with weekday 0.
Bytes encode_record(const Measurement& measurement, std::uint8_t id = BULK_DATA_ID);

// Spoils a 24-byte record in place; a field corruption keeps the checksum matching.
void corrupt_record(Bytes& record, RecordCorruption corruption);
