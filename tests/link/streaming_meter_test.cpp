// A meter keeps sending its measurements by itself once asked to stream, until it is switched
// off: unticking "Auto Connect" tells it nothing. Every request must still get its answer from
// one long-lived link, as the window has it, and no measurement may be published twice.

#include "emulator/record_encoding.h"
#include "emulator/sample_measurements.h"
#include "testbed/emulated_link.h"
#include "testbed/firmware_image.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr std::size_t STORED = 100;

std::vector<std::string> lines_of(const std::vector<Measurement>& measurements)
{
    std::vector<std::string> lines;
    for (const Measurement& m : measurements)
        lines.push_back(measurement_line(m));
    return lines;
}

std::vector<std::string> lines_of(const std::vector<Bytes>& records)
{
    std::vector<std::string> lines;
    for (const Bytes& record : records)
        lines.push_back(measurement_line(decode_record(record).measurement));
    return lines;
}

struct StreamingMeter : EmulatedLink {
    QTemporaryDir firmware;

    // Paced as a real line, a measurement every `interval`; "Auto Connect" ticked for one tick and
    // unticked again, then 20 s of measurements left waiting in the line.
    explicit StreamingMeter(std::chrono::milliseconds interval, bool auto_connect = false)
    {
        ports.set_paced(true);
        ports.set_measurement_interval(interval);
        meter.add_measurements(insulation_test_measurements(STORED, QDateTime(QDate(2026, 1, 5), QTime(9, 0))));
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
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const std::vector<std::string> stored = lines_of(f.meter.records());
        f.serve(f.state.acquire_bulk_data_flag);
        EXPECT_TRUE(f.notices.boxes().empty());
        EXPECT_FALSE(f.state.kld540c_not_responding);
        const std::vector<std::string> downloaded = lines_of(f.state.take_batch());
        // A measurement taken while the reply was on its way comes after it, as the meter stored it.
        const std::vector<std::string> stored_now = lines_of(f.meter.records());
        ASSERT_GE(downloaded.size(), stored.size());
        ASSERT_LE(downloaded.size(), stored_now.size());
        EXPECT_TRUE(std::equal(downloaded.begin(), downloaded.end(), stored_now.begin()));
        EXPECT_EQ(f.state.bulk_records_received, static_cast<int>(downloaded.size()));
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
    const std::vector<Bytes> records = f.meter.records();
    const std::vector<std::string> streamed = lines_of(std::vector<Bytes>(records.begin() + STORED, records.end()));
    const std::vector<std::string> received = lines_of(taken);
    // The one measured last may still be on the line.
    ASSERT_GE(received.size() + 1, streamed.size());
    ASSERT_LE(received.size(), streamed.size());
    EXPECT_TRUE(std::equal(received.begin(), received.end(), streamed.begin()));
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
                return lines_of(f.state.take_batch()) == lines_of(f.meter.records());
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
            EXPECT_EQ(lines_of(published), std::vector<std::string>{measurement_line(ahead)});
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
