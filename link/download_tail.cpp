#include "link/download_tail.h"

#include "link/data_point.h"
#include "link/frames.h"

#include <optional>

namespace {
// Where a download record's head begins, a head cut off by the end of the bytes included: the port
// may have been opened in the middle of a record.
std::optional<std::size_t> download_record_start(ByteView bytes)
{
    for (std::size_t at = 0; at < bytes.size(); ++at)
        if (starts_like_download_record(bytes.subspan(at)))
            return at;
    return std::nullopt;
}

void read_on_to(SerialPort& port, Bytes& bytes, std::size_t size)
{
    if (bytes.size() >= size)
        return;
    const Bytes rest = port.read_continued(size - bytes.size());
    bytes.insert(bytes.end(), rest.begin(), rest.end());
}

// The last record's tail, read on past, may be followed by the reply.
Bytes reply_after_a_tail(SerialPort& port, const Bytes& seen, const Bytes& received, std::size_t reply_size)
{
    const std::size_t frame = frame_start_after_a_tail(seen);
    if (frame == 0)
        return received;
    Bytes reply(seen.begin() + static_cast<std::ptrdiff_t>(frame), seen.end());
    read_on_to(port, reply, reply_size);
    if (reply.size() > reply_size)
        reply.resize(reply_size);
    return reply;
}

bool begins_with_download_record(const Bytes& bytes)
{
    return bytes.size() >= SIZE_OF_DATA_POINT && starts_like_download_record(ByteView(bytes).first(SIZE_OF_DATA_POINT));
}
}

ReplyBehindTail reply_behind_download_tail(SerialPort& port, const Bytes& received, std::size_t reply_size)
{
    Bytes seen = received;
    // Bytes that do not begin as a frame may be the middle of a record, the port having been opened
    // in it: a record's length more holds the next record's head.
    if (!seen.empty() && seen[0] != START_1)
        read_on_to(port, seen, received.size() + SIZE_OF_DATA_POINT);
    const auto start = download_record_start(seen);
    if (!start)
        return {reply_after_a_tail(port, seen, received, reply_size)};
    Bytes line(seen.begin() + static_cast<std::ptrdiff_t>(*start), seen.end());
    std::size_t passed_over = 0;
    // Records, corrupted ones too, are told by their heads: the download is not being kept.
    for (read_on_to(port, line, SIZE_OF_DATA_POINT);
         passed_over < MOST_DOWNLOAD_RECORDS_PASSED_OVER && begins_with_download_record(line);
         read_on_to(port, line, SIZE_OF_DATA_POINT)) {
        line.erase(line.begin(), line.begin() + SIZE_OF_DATA_POINT);
        ++passed_over;
    }
    if (passed_over == 0) {
        // No record after all: what was read on belongs to the reply.
        line.insert(line.begin(), seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(*start));
    } else if (line.size() < reply_size) {
        // The meter may take a moment after its last record before it answers.
        const Bytes rest = port.read(reply_size - line.size());
        line.insert(line.end(), rest.begin(), rest.end());
    }
    if (line.size() > reply_size)
        line.resize(reply_size);
    return {line, passed_over};
}
