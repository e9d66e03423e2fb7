#include "link/adapter_latency.h"
#include "link/frames.h"
#include "link/link_clock.h"
#include "link/notices.h"
#include "link/uploadData.h"

#include <string>

void Connect::poll()
{
    if (!acquire_single_data_points_req_flag) {
        acquire_single_data_points_req_flag = true;
        streamed_records_queued_ = false;
        // Whatever the meter says at once is thrown away; records come on later ticks.
        try {
            port().write_all(request_single_pt_data);
            port().discard_input();
        } catch (const SerialError&) {
            report_not_responding();
        }
        return;
    }

    // The meter's records wait in the port until the window has made room.
    if (!state_.batch_has_room()) {
        streamed_records_queued_ = true;
        return;
    }
    const LinkClock::Duration started = devices_.clock->elapsed();
    Bytes record = port().read(SIZE_OF_DATA_POINT);
    // Nothing came, so there is nothing to throw away; a record may be starting just now.
    if (record.empty()) {
        streamed_records_queued_ = false;
        return;
    }
    // A short record ended by the read's limit rather than by a gap is still arriving: read on
    // while its bytes keep coming.
    if (record.size() < SIZE_OF_DATA_POINT && devices_.clock->elapsed() - started >= port_settings::READ_TIMEOUT) {
        const Bytes rest = port().read_continued(SIZE_OF_DATA_POINT - record.size());
        record.insert(record.end(), rest.begin(), rest.end());
    }
    // Records queued while the batch had no room follow a whole one at once: they are read in
    // this step, as far as there is room.
    while (record.size() == SIZE_OF_DATA_POINT && take_streamed_record(record) && streamed_records_queued_) {
        if (!state_.batch_has_room())
            return;
        record = port().read_continued(SIZE_OF_DATA_POINT);
    }
    streamed_records_queued_ = false;
    // Never carry a partial record into the next step; whole ones that queued up meanwhile (while
    // a download or an upgrade held the tick) are taken, none thrown away.
    streamed_.clear_line(port());
}

bool Connect::take_streamed_record(ByteView record)
{
    const DecodedRecord decoded = decode_record(record);
    switch (decoded.fault) {
    case RecordFault::checksum:
        return false;
    case RecordFault::out_of_range:
        show_error("Data was corrupted and not stored");
        break;
    case RecordFault::none:
        // Published before the discard: the record came whole, and an adapter pulled out right
        // after it must not take it with it.
        state_.publish_batch({decoded.measurement});
        break;
    }
    return true;
}

void Connect::bulk()
{
    Bytes reply;
    {
        // The reply's bytes come on as the meter sends them, not held back for the adapter's 16 ms.
        const AdapterLatencyLowered latency(devices_.usb_serial_devices, ser_name);
        state_.bulk_records_received = 0;
        streamed_.clear_line(port());
        port().write_all(request_bulk_data);
        reply = streamed_.take_out_leading(read_until_silence(BULK_REPLY_BOUND, &state_.bulk_records_received));
    }
    if (reply.empty()) {
        report_not_responding();
        return;
    }

    std::vector<Measurement> good;
    std::string bad_records;
    const std::size_t record_count = reply.size() / SIZE_OF_DATA_POINT;
    good.reserve(std::min(record_count, MAX_BATCH));
    for (std::size_t k = 0; k < record_count; ++k) {
        const DecodedRecord decoded
            = decode_record(ByteView(reply).subspan(k * SIZE_OF_DATA_POINT, SIZE_OF_DATA_POINT));
        if (decoded.fault == RecordFault::none && good.size() < MAX_BATCH)
            good.push_back(decoded.measurement);
        else
            bad_records += std::to_string(k + 1) + ',';
    }

    if (!bad_records.empty())
        show_error(("Data Point(s) " + bad_records + " are corrupted and will not be displayed").c_str());

    // An empty batch leaves one that waits as it is.
    state_.publish_batch(good);
    if (good.empty())
        state_.no_good_records_flag = true;
}
