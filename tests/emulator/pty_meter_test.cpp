#include "emulator/pty_meter.h"

#include "link/data_point.h"
#include "link/frames.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {
// A generous bound so a failing test ends; no timing is asserted.
constexpr int GIVE_UP_MS = 10000;

class HostSide {
public:
    explicit HostSide(const QString& path) : fd_(::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY)) {}
    ~HostSide()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool is_open() const { return fd_ >= 0; }

    void write_all(const Bytes& bytes)
    {
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Up to `count` bytes; stops early at end of line or error, which `ended` then reports.
    Bytes read(std::size_t count)
    {
        Bytes received;
        while (received.size() < count) {
            pollfd fd{fd_, POLLIN, 0};
            if (::poll(&fd, 1, GIVE_UP_MS) <= 0)
                break;
            std::uint8_t buffer[64];
            const ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, count - received.size()));
            if (n <= 0) {
                ended = true;
                break;
            }
            received.insert(received.end(), buffer, buffer + n);
        }
        return received;
    }

    bool ended = false;

private:
    int fd_;
};

class PtyMeterTest : public ::testing::Test {
protected:
    MeterEmulator meter{MeterModel::kld_540c, [] { return QDateTime::currentDateTime(); }};
};
}

TEST_F(PtyMeterTest, AnswersAHandshakeThroughTheSlavePath)
{
    PtyMeter pty(meter);
    EXPECT_TRUE(pty.slave_path().startsWith("/dev/pts/"));
    EXPECT_EQ(pty.port_info().name, pty.slave_path());
    EXPECT_TRUE(pty.port_info().hardware_id.contains("VID:PID=0403:6015"));
    HostSide host(pty.slave_path());
    ASSERT_TRUE(host.is_open());
    host.write_all(request_ack_msg);
    EXPECT_EQ(hex_string(host.read(6)), "aa 55 15 00 15 00");
}

TEST_F(PtyMeterTest, StreamsPacedRecords)
{
    PtyMeterOptions options;
    options.paced = true;
    options.measurement_interval = 50ms;
    PtyMeter pty(meter, options);
    HostSide host(pty.slave_path());
    ASSERT_TRUE(host.is_open());
    host.write_all(request_single_pt_data);
    const Bytes record = host.read(SIZE_OF_DATA_POINT);
    ASSERT_EQ(record.size(), SIZE_OF_DATA_POINT);
    EXPECT_EQ(decode_record(record).fault, RecordFault::none);
}

TEST_F(PtyMeterTest, VanishingClosesTheLineAfterTheBytesThatCame)
{
    PtyMeter pty(meter);
    HostSide host(pty.slave_path());
    ASSERT_TRUE(host.is_open());
    meter.update_faults([](MeterFaults& f) { f.vanish_after_bytes = 3; });
    host.write_all(request_ack_msg);
    EXPECT_EQ(hex_string(host.read(6)), "aa 55 15");
    EXPECT_TRUE(host.ended);
    EXPECT_TRUE(pty.vanished());
}

TEST_F(PtyMeterTest, StopsCleanlyWhileSendingAPacedReply)
{
    meter.add_raw_record(Bytes(SIZE_OF_DATA_POINT * 40, 0x11));
    PtyMeterOptions options;
    options.paced = true;
    auto pty = std::make_unique<PtyMeter>(meter, options);
    HostSide host(pty->slave_path());
    ASSERT_TRUE(host.is_open());
    host.write_all(request_bulk_data);
    EXPECT_EQ(host.read(4).size(), 4u);
    pty.reset();
    host.read(SIZE_OF_DATA_POINT * 40);
    EXPECT_TRUE(host.ended) << "the line closes mid-reply";
}
