#pragma once
// Bounds on `read_until_silence`. A device that never falls silent for the 3 s that end the read
// would otherwise hold the tick for ever: no unplug noticed, no other request served.

#include "link/bytes.h"
#include "link/serial_port.h"

#include <atomic>
#include <chrono>
#include <cstddef>

class LinkClock;

struct SilenceBound {
    // The largest reply the operation can use; the read stops once it has this many bytes.
    std::size_t max_bytes;
    // The read stops once this much time has passed since it began.
    std::chrono::milliseconds max_time;
};

// For a largest reply of `max_bytes`: twice its time on the line at ten bits a byte, and the
// silence that ends any read.
constexpr SilenceBound silence_bound_for(std::size_t max_bytes)
{
    constexpr std::size_t BITS_PER_BYTE = 10;
    const auto line_time = std::chrono::milliseconds{
        static_cast<long long>(max_bytes * BITS_PER_BYTE * 1000 / port_settings::BAUD_RATE)};
    return {max_bytes, 2 * line_time + port_settings::READ_TIMEOUT};
}

// Reads byte by byte until 3 s pass without one, or until the bound is reached; then what follows
// is discarded. `records_read`, when given, counts the whole records read so far.
Bytes read_until_silence(
    SerialPort& port, const LinkClock& clock, const SilenceBound& bound, std::atomic<int>* records_read = nullptr);
