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

// The paced line is never faster than 9600 baud, ten bits a byte: the reply's last byte reaches
// the host no sooner than the request and the reply take on such a line, and the meter reports
// the times it kept.
TEST_F(PtyMeterTest, PacedReplyIsNeverEarlierThanTheLineAllows)
{
    std::vector<PtyReplyTimes> replies;
    PtyMeterOptions options;
    options.paced = true;
    // Called on the serving thread, which has ended when the replies are looked at.
    options.on_reply = [&](const PtyReplyTimes& reply) { replies.push_back(reply); };
    auto pty = std::make_unique<PtyMeter>(meter, options);
    HostSide host(pty->slave_path());
    ASSERT_TRUE(host.is_open());
    const Bytes request(request_ack_msg.begin(), request_ack_msg.end());
    constexpr std::size_t REPLY_SIZE = 6;
    const auto line_time = [](std::size_t bytes) { return std::chrono::microseconds(bytes * 10 * 1'000'000 / 9600); };
    constexpr int EXCHANGES = 3;
    for (int exchange = 0; exchange < EXCHANGES; ++exchange) {
        const auto written = std::chrono::steady_clock::now();
        host.write_all(request);
        ASSERT_EQ(host.read(REPLY_SIZE).size(), REPLY_SIZE);
        EXPECT_GE(std::chrono::steady_clock::now() - written, line_time(request.size() + REPLY_SIZE));
    }
    pty.reset();
    ASSERT_EQ(replies.size(), static_cast<std::size_t>(EXCHANGES));
    for (const PtyReplyTimes& reply : replies) {
        EXPECT_EQ(reply.request_bytes, request.size());
        EXPECT_EQ(reply.reply_bytes, REPLY_SIZE);
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::microseconds>(reply.reply_due - reply.request_read),
            line_time(request.size()) + line_time(REPLY_SIZE));
        EXPECT_GE(reply.reply_sent, reply.reply_due);
    }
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
