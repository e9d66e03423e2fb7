// A meter keeps sending its measurements by itself once asked to stream, until it is switched
// off: unticking "Auto Connect" tells it nothing. Every request must still get its answer from
// one long-lived link, as the window has it, and no measurement may be published twice.

#include "testbed/emulated_link.h"
#include "testbed/firmware_image.h"
#include "testbed/measurement_lines.h"
#include "emulator/record_encoding.h"
#include "emulator/sample_measurements.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr std::size_t STORED = 100;

struct StreamingMeter : EmulatedLink {
    QTemporaryDir firmware;
    const std::vector<Measurement> stored
        = insulation_test_measurements(STORED, QDateTime(QDate(2026, 1, 5), QTime(9, 0)));

    // Paced as a real line, a measurement every `interval`; "Auto Connect" ticked for one tick and
    // unticked again, then 20 s of measurements left waiting in the line.
    explicit StreamingMeter(std::chrono::milliseconds interval, bool auto_connect = false)
    {
        ports.set_paced(true);
        ports.set_measurement_interval(interval);
        meter.add_measurements(stored);
        LinkDevices with_images = devices();
        with_images.firmware_folder = firmware.path();
        link.emplace(state, with_images);
        state.acquire_single_data_points_flag = true;
        tick();
        state.acquire_single_data_points_flag = auto_connect;
        tick();
        clock.sleep_for(20s);
    }

    void serve(std::atomic<bool>& request)
    {
        state.kld540c_not_responding = false;
        request = true;
        tick();
    }
    void expect_answered(const char* what)
    {
        SCOPED_TRACE(what);
        EXPECT_TRUE(notices.boxes().empty());
        EXPECT_FALSE(state.kld540c_not_responding);
        EXPECT_FALSE(state.kld540c_mismatch);
        EXPECT_TRUE(state.returned_time().has_value());
        notices.clear();
    }
};

TEST(StreamingMeter, ClockRequestsAreAnsweredAndNothingStreamedIsPublishedWithAutoConnectOff)
{
    StreamingMeter f(1s);
    for (int k = 0; k < 20; ++k) {
        f.state.returned_time().reset();
        f.serve(f.state.request_clock_read_flag);
        EXPECT_TRUE(f.state.clock_read.exchange(false));
        f.expect_answered("clock read");
    }
    for (int k = 0; k < 20; ++k) {
        f.state.returned_time().reset();
        f.serve(f.state.request_clock_reset_flag);
        EXPECT_TRUE(f.state.clock_reset.exchange(false));
        f.expect_answered("clock set");
    }
    EXPECT_FALSE(f.state.data_available_flag);
    EXPECT_GT(f.meter.records().size(), STORED + 40) << "the meter went on measuring";
}

TEST(StreamingMeter, EachDownloadListsEveryStoredRecordOnce)
{
    StreamingMeter f(4s);
    // What the meter measures and keeps after its stored measurements: every four seconds, from
    // five seconds after the virtual clock's start at 14:05:30.
    const std::vector<std::string> streamed{
        "2024-03-09 14:05:35,1.00E+05,15,1,",
        "2024-03-09 14:05:39,2.30E+06,30,10,",
        "2024-03-09 14:05:43,3.60E+07,60,100,",
        "2024-03-09 14:05:47,4.90E+08,600,1,",
        "2024-03-09 14:05:51,6.20E+09,15,10,",
        "2024-03-09 14:05:55,7.50E+10,30,100,",
        "2024-03-09 14:05:59,5.00E+11,60,1,",
        "2024-03-09 14:06:03,1.10E+05,600,10,",
        "2024-03-09 14:06:07,2.40E+06,15,100,",
        "2024-03-09 14:06:11,3.70E+07,30,1,",
    };
    // How many of them each download brings: two more each time. One measured while the reply was
    // on its way comes after it, as the meter stored it.
    const std::size_t streamed_in_download[] = {6, 8, 10};
    for (const std::size_t count : streamed_in_download) {
        SCOPED_TRACE(count);
        f.serve(f.state.acquire_bulk_data_flag);
        EXPECT_TRUE(f.notices.boxes().empty());
        EXPECT_FALSE(f.state.kld540c_not_responding);
        std::vector<std::string> expected = lines_of(f.stored);
        expected.insert(expected.end(), streamed.begin(), streamed.begin() + static_cast<std::ptrdiff_t>(count));
        EXPECT_EQ(lines_of(f.state.take_batch()), expected);
        EXPECT_EQ(f.state.bulk_records_received, static_cast<int>(expected.size()));
    }
}

TEST(StreamingMeter, AWholeUpgradeSucceeds)
{
    StreamingMeter f(1s);
    const Bytes image = made_up_image(4096);
    write_image_file(QDir(f.firmware.path()).filePath("KLD540C_3.16.bin"), image);
    f.serve(f.state.request_firmware_update_flag);
    f.link->wait_for_upgrade_worker();
    EXPECT_EQ(f.state.firmware_update_progress, 100);
    EXPECT_TRUE(f.notices.boxes().empty());
    EXPECT_EQ(f.state.firmware_update_unacknowledged_blocks, 0);
    EXPECT_EQ(f.state.firmware_update_unacknowledged_commands, 0);
    const Bytes received = f.meter.received_image();
    EXPECT_TRUE(Bytes(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(image.size())) == image);
}

TEST(StreamingMeter, WithAutoConnectTickedEveryStreamedRecordReachesTheWindowOnce)
{
    StreamingMeter f(1s, true);
    std::vector<Measurement> taken;
    for (int k = 0; k < 20; ++k) {
        f.serve(k % 2 ? f.state.request_clock_read_flag : f.state.request_clock_reset_flag);
        f.state.clock_read = f.state.clock_reset = false;
        const std::vector<Measurement> batch = f.state.take_batch();
        taken.insert(taken.end(), batch.begin(), batch.end());
    }
    f.tick();
    const std::vector<Measurement> last = f.state.take_batch();
    taken.insert(taken.end(), last.begin(), last.end());

    EXPECT_TRUE(f.notices.boxes().empty());
    // Every one the meter measured, a second apart from two seconds after the virtual clock's start
    // at 14:05:30, in order and none twice.
    EXPECT_EQ(lines_of(taken),
        (std::vector<std::string>{
            "2024-03-09 14:05:32,1.00E+05,15,1,",
            "2024-03-09 14:05:33,2.30E+06,30,10,",
            "2024-03-09 14:05:34,3.60E+07,60,100,",
            "2024-03-09 14:05:35,4.90E+08,600,1,",
            "2024-03-09 14:05:36,6.20E+09,15,10,",
            "2024-03-09 14:05:37,7.50E+10,30,100,",
            "2024-03-09 14:05:38,5.00E+11,60,1,",
            "2024-03-09 14:05:39,1.10E+05,600,10,",
            "2024-03-09 14:05:40,2.40E+06,15,100,",
            "2024-03-09 14:05:41,3.70E+07,30,1,",
            "2024-03-09 14:05:42,5.00E+08,60,10,",
            "2024-03-09 14:05:43,6.30E+09,600,100,",
            "2024-03-09 14:05:44,7.60E+10,15,1,",
            "2024-03-09 14:05:45,5.00E+11,30,10,",
            "2024-03-09 14:05:46,1.20E+05,60,100,",
            "2024-03-09 14:05:47,2.50E+06,600,1,",
            "2024-03-09 14:05:48,3.80E+07,15,10,",
            "2024-03-09 14:05:49,5.10E+08,30,100,",
            "2024-03-09 14:05:50,6.40E+09,60,1,",
            "2024-03-09 14:05:51,7.70E+10,600,10,",
            "2024-03-09 14:05:52,5.00E+11,15,100,",
            "2024-03-09 14:05:53,1.30E+05,30,1,",
            "2024-03-09 14:05:54,2.60E+06,60,10,",
            "2024-03-09 14:05:55,3.90E+07,600,100,",
            "2024-03-09 14:05:56,5.20E+08,15,1,",
            "2024-03-09 14:05:57,6.50E+09,30,10,",
            "2024-03-09 14:05:58,7.80E+10,60,100,",
            "2024-03-09 14:05:59,5.00E+11,600,1,",
            "2024-03-09 14:06:00,1.40E+05,15,10,",
            "2024-03-09 14:06:01,2.70E+06,30,100,",
            "2024-03-09 14:06:02,4.00E+07,60,1,",
            "2024-03-09 14:06:03,5.30E+08,600,10,",
            "2024-03-09 14:06:04,6.60E+09,15,100,",
            "2024-03-09 14:06:05,7.90E+10,30,1,",
            "2024-03-09 14:06:06,5.00E+11,60,10,",
            "2024-03-09 14:06:07,1.50E+05,600,100,",
            "2024-03-09 14:06:08,2.80E+06,15,1,",
            "2024-03-09 14:06:09,4.10E+07,30,10,",
            "2024-03-09 14:06:10,5.40E+08,60,100,",
            "2024-03-09 14:06:11,6.70E+09,600,1,",
            "2024-03-09 14:06:12,8.00E+10,15,10,",
            "2024-03-09 14:06:13,5.00E+11,30,100,",
            "2024-03-09 14:06:14,1.60E+05,60,1,",
            "2024-03-09 14:06:15,2.90E+06,600,10,",
            "2024-03-09 14:06:16,4.20E+07,15,100,",
            "2024-03-09 14:06:17,5.50E+08,30,1,",
            "2024-03-09 14:06:18,6.80E+09,60,10,",
            "2024-03-09 14:06:19,8.10E+10,600,100,",
            "2024-03-09 14:06:20,5.00E+11,15,1,",
            "2024-03-09 14:06:21,1.70E+05,30,10,",
            "2024-03-09 14:06:22,3.00E+06,60,100,",
            "2024-03-09 14:06:23,4.30E+07,600,1,",
            "2024-03-09 14:06:24,5.60E+08,15,10,",
            "2024-03-09 14:06:25,6.90E+09,30,100,",
            "2024-03-09 14:06:26,8.20E+10,60,1,",
            "2024-03-09 14:06:27,5.00E+11,600,10,",
            "2024-03-09 14:06:28,1.80E+05,15,100,",
            "2024-03-09 14:06:29,3.10E+06,30,1,",
            "2024-03-09 14:06:30,4.40E+07,60,10,",
            "2024-03-09 14:06:31,5.70E+08,600,100,",
            "2024-03-09 14:06:32,7.00E+09,15,1,",
        }));
}

// Puts a streamed record on the line ahead of the reply to each request written while armed, as
// a meter does when it takes a measurement just as a request reaches it.
class RecordAheadPorts final : public SerialPorts {
public:
    explicit RecordAheadPorts(SerialPorts& ports) : ports_(ports) {}

    std::vector<PortInfo> list() override { return ports_.list(); }
    std::unique_ptr<SerialPort> open(const QString& name) override
    {
        return std::make_unique<Port>(ports_.open(name), *this);
    }

    Bytes record;
    int armed = 0;

private:
    class Port final : public SerialPort {
    public:
        Port(std::unique_ptr<SerialPort> port, RecordAheadPorts& owner) : port_(std::move(port)), owner_(owner) {}
        void write_all(ByteView bytes) override
        {
            port_->write_all(bytes);
            if (owner_.armed > 0) {
                --owner_.armed;
                ahead_ = owner_.record;
            }
        }
        Bytes read(std::size_t count) override
        {
            return ahead_then(count, [&](std::size_t n) { return port_->read(n); });
        }
        Bytes read_continued(std::size_t count) override
        {
            return ahead_then(count, [&](std::size_t n) { return port_->read_continued(n); });
        }
        void discard_input() override { port_->discard_input(); }
        Bytes take_input() override { return port_->take_input(); }
        void discard_output() override { port_->discard_output(); }
        void close() override { port_->close(); }

    private:
        Bytes ahead_then(std::size_t count, const std::function<Bytes(std::size_t)>& read_on)
        {
            const std::size_t taken = std::min(count, ahead_.size());
            Bytes bytes(ahead_.begin(), ahead_.begin() + static_cast<std::ptrdiff_t>(taken));
            ahead_.erase(ahead_.begin(), ahead_.begin() + static_cast<std::ptrdiff_t>(taken));
            if (bytes.size() < count) {
                const Bytes rest = read_on(count - bytes.size());
                bytes.insert(bytes.end(), rest.begin(), rest.end());
            }
            return bytes;
        }

        std::unique_ptr<SerialPort> port_;
        RecordAheadPorts& owner_;
        Bytes ahead_;
    };

    SerialPorts& ports_;
};

// The meter's memory in the test below.
const std::vector<std::string> FIVE_STORED{
    "2026-01-05 09:00:00,1.00E+05,15,1,",
    "2026-01-05 09:01:00,2.30E+06,30,10,",
    "2026-01-05 09:02:00,3.60E+07,60,100,",
    "2026-01-05 09:03:00,4.90E+08,600,1,",
    "2026-01-05 09:04:00,6.20E+09,15,10,",
};

TEST(StreamingMeter, ARecordAheadOfAnyReplyIsTakenOutAndTheReplyJudgedOnTheRest)
{
    const Measurement ahead = insulation_test_measurement(0, QDateTime(QDate(2026, 2, 1), QTime(8, 0)));
    const struct {
        const char* what;
        bool auto_connect;
        // Makes the request; true when it was answered as it should be.
        std::function<bool(EmulatedLink&)> request;
    } cases[] = {
        {"handshake", false, [](EmulatedLink& f) { return f.link->request_ack() == Outcome::pass; }},
        {"model", false, [](EmulatedLink& f) { return f.link->request_model_info() == Outcome::pass; }},
        {"clock read", false,
            [](EmulatedLink& f) {
                f.state.request_clock_read_flag = true;
                f.tick();
                return f.state.clock_read && !f.state.kld540c_not_responding && f.state.returned_time();
            }},
        {"clock set", false,
            [](EmulatedLink& f) {
                f.state.request_clock_reset_flag = true;
                f.tick();
                return f.state.clock_reset && !f.state.kld540c_not_responding;
            }},
        {"download", false,
            [](EmulatedLink& f) {
                f.state.acquire_bulk_data_flag = true;
                f.tick();
                return lines_of(f.state.take_batch()) == FIVE_STORED;
            }},
        {"bootloader command", false,
            [](EmulatedLink& f) {
                f.meter.set_mode(MeterMode::bootloader);
                return f.link->send_and_receive_message(erase_application_msg, SIZE_OF_REQ_ACK_MSG, REQ_ACK_ID)
                    .has_value();
            }},
        {"clock read, Auto Connect ticked", true,
            [](EmulatedLink& f) {
                f.state.request_clock_read_flag = true;
                f.tick();
                return f.state.clock_read && !f.state.kld540c_not_responding;
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EmulatedLink f;
        f.meter.add_measurements(insulation_test_measurements(5, QDateTime(QDate(2026, 1, 5), QTime(9, 0))));
        f.ports.set_paced(true);
        RecordAheadPorts ports(f.ports);
        ports.record = encode_record(ahead, SINGLE_POINT_ID);
        LinkDevices devices = f.devices();
        devices.ports = &ports;
        f.link.emplace(f.state, devices);
        ASSERT_TRUE(f.state.connection);
        // Streaming is left unasked, so the one record on the line is the one put ahead.
        f.state.acquire_single_data_points_flag = c.auto_connect;
        ports.armed = 1;
        EXPECT_TRUE(c.request(f));
        EXPECT_EQ(ports.armed, 0) << "the record went ahead of this request's reply";
        EXPECT_TRUE(f.notices.boxes().empty());
        EXPECT_FALSE(f.state.kld540c_mismatch);
        const std::vector<Measurement> published = f.state.take_batch();
        if (c.auto_connect)
            EXPECT_EQ(lines_of(published), std::vector<std::string>{"2026-02-01 08:00:00,1.00E+05,15,1,"});
        else
            EXPECT_TRUE(published.empty()) << "with Auto Connect unticked it is left to the next download";
    }
}

// The window's status must not stay at "Not Connected" after one request failed.
TEST(StreamingMeter, AFailedReplyIsFollowedByAGoodModelReplyOnTheNextTick)
{
    StreamingMeter f(1s);
    f.meter.update_faults([](MeterFaults& faults) { faults.silent = true; });
    f.serve(f.state.request_firmware_update_flag);
    f.link->wait_for_upgrade_worker();
    EXPECT_TRUE(f.state.kld540c_mismatch) << "the upgrade's model request went unanswered";
    EXPECT_TRUE(f.state.model().isEmpty());
    f.meter.update_faults([](MeterFaults& faults) { faults.silent = false; });
    f.tick();
    EXPECT_FALSE(f.state.kld540c_mismatch);
    EXPECT_TRUE(f.state.connection);
    EXPECT_EQ(f.state.model(), "KLD-540C");
}

}
