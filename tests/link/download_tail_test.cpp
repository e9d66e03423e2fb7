#include "testbed/emulated_link.h"
#include "emulator/sample_measurements.h"
#include "link/frames.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

constexpr std::size_t STORED = 300;
constexpr std::size_t DOWNLOAD_BYTES = STORED * SIZE_OF_DATA_POINT;

// A download whose program stopped after reading `bytes_read` bytes of it, as meterctl download cut
// short with Ctrl+C: the meter goes on sending the rest.
void cut_download_short(EmulatedLink& emulated, std::size_t bytes_read)
{
    auto port = emulated.ports.open(EMULATED_ADAPTER.name);
    port->write_all(request_bulk_data);
    std::size_t read = 0;
    while (read < bytes_read)
        read += port->read_continued(bytes_read - read).size();
    port->close();
}

// A link opened while a download cut short is still coming identifies the meter behind it, the
// records of it passed over, and the line is in step for the next download.
TEST(DownloadCutShort, TheNextConnectionFindsItsHandshakeReplyBehindTheRestOfTheDownload)
{
    struct Case {
        const char* what;
        std::size_t bytes_read;
        std::chrono::milliseconds reopened_after;
    };
    const Case cases[] = {
        {"cut as the first record came", SIZE_OF_DATA_POINT, 0ms},
        {"reopened in the middle of a record", 1000, 13ms},
        {"reopened between two records", 48, 25ms},
        {"a corrupted record in the rest", 2400, 0ms},
        {"only part of the last record left", DOWNLOAD_BYTES - 10, 0ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmulatedLink emulated;
        emulated.meter.add_measurements(insulation_test_measurements(STORED, QDateTime({2026, 12, 18}, {9, 0})));
        MeterFaults faults;
        faults.corrupt_bulk_records[150] = RecordCorruption::checksum;
        emulated.meter.set_faults(faults);
        emulated.ports.set_paced(true);
        cut_download_short(emulated, c.bytes_read);
        emulated.clock.advance(c.reopened_after);

        emulated.start();
        EXPECT_EQ(emulated.notices.boxes(), std::vector<RecordedBox>{});
        EXPECT_TRUE(emulated.state.connection.load());
        EXPECT_TRUE(emulated.state.kld540c_connected.load());
        EXPECT_EQ(emulated.state.model().toStdString(), "KLD-540C");

        emulated.state.acquire_bulk_data_flag = true;
        emulated.tick();
        EXPECT_EQ(emulated.state.take_batch().size(), STORED - 1);
    }
}

}
