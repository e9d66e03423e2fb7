#pragma once
// The rest of a download whose program was stopped part-way (meterctl download cut short with
// Ctrl+C): the meter goes on sending its stored records for up to half a minute, and answers a
// request written meanwhile only after the last of them.

#include "link/bytes.h"
#include "link/serial_port.h"

#include <cstddef>

// A download's records sent on for this long at 9600 baud cover the meter's whole memory; a device
// that keeps sending such records is not waited on for longer.
inline constexpr std::size_t MOST_DOWNLOAD_RECORDS_PASSED_OVER = 1200;

struct ReplyBehindTail {
    Bytes reply;
    std::size_t records_passed_over = 0;
};

// `received` is what a read of a `reply_size`-byte reply returned. Where it holds a download's
// record, this reads on past that download's rest and returns the reply that follows it, at most
// `reply_size` bytes; otherwise it returns `received` as it is, having read nothing.
ReplyBehindTail reply_behind_download_tail(SerialPort& port, const Bytes& received, std::size_t reply_size);
