#pragma once
// Fault switches of the emulated meter. Tests set them with MeterEmulator::set_faults; each stays
// on until it is switched off, except where a comment says it fires once.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

// How a data point record is spoilt.
enum class RecordCorruption {
    checksum,        // checksum one too high
    february_30,     // date 30 February, checksum matching
    hour_24,         // hour 24, checksum matching
    voltage_code_8,  // voltage code 8, checksum matching
};

struct MeterFaults {
    // No reply to anything, streamed records included.
    bool silent = false;
    // Both handshake requests are answered with this ID (a clean frame otherwise).
    std::optional<std::uint8_t> handshake_id;
    // The handshake reply's checksum is one too high: AA 55 15 00 16 00.
    bool handshake_bad_checksum = false;
    // Bulk reply: record number (from 1, in the order sent) -> how it is spoilt.
    std::map<std::size_t, RecordCorruption> corrupt_bulk_records;
    // The next streamed record is spoilt so; fires once.
    std::optional<RecordCorruption> corrupt_next_streamed;
    // Stray bytes sent before and after every reply.
    std::size_t stray_bytes_before = 0;
    std::size_t stray_bytes_after = 0;
    // The clock reply is cut to 12 bytes or padded to 14 (any other value: that many bytes).
    std::optional<std::size_t> clock_reply_length;
    bool clock_bad_checksum = false;
    // Bootloader commands are carried out but not acknowledged.
    bool no_bootloader_ack = false;
    // Every Nth bootloader command (counted from the meter's start) is carried out but not
    // acknowledged; 0 for none.
    std::size_t acknowledge_none_of_every = 0;
    // The bootloader answers nothing, not even the model request.
    bool bootloader_silent = false;
    // The adapter vanishes once the meter has sent this many more bytes, counted across its
    // replies and streamed records from the moment the switch is set, so a point deep inside a
    // conversation can be chosen; fires once. The transports enact it: the port fails and the
    // adapter leaves the port list.
    std::optional<std::size_t> vanish_after_bytes;
};

// Value of a stray byte: not a start byte, so it only shifts what follows.
inline constexpr std::uint8_t STRAY_BYTE = 0x3C;
