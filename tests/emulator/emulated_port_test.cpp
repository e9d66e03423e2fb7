#include "emulator/emulated_port.h"
#include "emulator/sample_measurements.h"
#include "link/data_point.h"
#include "link/frames.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
class EmulatedPortTest : public ::testing::Test {
protected:
    std::chrono::microseconds now() const { return clock.elapsed_exact(); }

    VirtualClock clock;
    MeterEmulator meter{MeterModel::kld_540c, [this] { return clock.local_now(); }};
    EmulatedPorts ports{meter, clock};
    std::unique_ptr<SerialPort> port = ports.open("ttyUSB0");
};

const std::string ACK = "aa 55 15 00 15 00";
}

TEST_F(EmulatedPortTest, ReadEndsAtTheCountHalfASecondAfterTheLastByteOrAfterThreeSeconds)
{
    const struct {
        const char* name;
        Bytes request;
        std::size_t count;
        std::string bytes;
        std::chrono::microseconds waited;
    } cases[] = {
        {"whole reply", request_ack_msg, 6, ACK, 0s},
        {"short reply", request_ack_msg, 30, ACK, 500ms},
        {"silence", request_ack_563c_msg, 6, "", 3s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = now();
        port->write_all(c.request);
        EXPECT_EQ(hex_string(port->read(c.count)), c.bytes);
        EXPECT_EQ(now() - start, c.waited);
    }
}

TEST_F(EmulatedPortTest, SurplusBytesStayQueuedForTheNextRead)
{
    port->write_all(request_ack_msg);
    EXPECT_EQ(hex_string(port->read(2)), "aa 55");
    EXPECT_EQ(hex_string(port->read(6)), "15 00 15 00");
    EXPECT_EQ(now(), 500ms);
}

TEST_F(EmulatedPortTest, PacedRepliesArriveAtNineThousandSixHundredBaud)
{
    ports.set_paced(true);
    port->write_all(request_ack_msg);
    EXPECT_EQ(hex_string(port->read(6)), ACK);
    // Six bytes out and six back, 10 bits each.
    EXPECT_EQ(now(), 12500us);

    const auto stored = insulation_test_measurements(3, clock.local_now());
    meter.add_measurements(stored);
    port->write_all(request_bulk_data);
    clock.advance_to(12500us + 6250us + 25000us);  // the request is in, the first record has come
    port->discard_input();
    EXPECT_EQ(port->read(100).size(), 2 * SIZE_OF_DATA_POINT) << "bytes still on their way survive a discard";
}

TEST_F(EmulatedPortTest, ByteByByteReadsEndThreeSecondsAfterTheLastByte)
{
    meter.add_measurements(insulation_test_measurements(2, clock.local_now()));
    ports.set_paced(true);
    port->write_all(request_bulk_data);
    Bytes reply;
    while (true) {
        const Bytes byte = port->read(1);
        if (byte.empty())
            break;
        reply.push_back(byte[0]);
    }
    ASSERT_EQ(reply.size(), 2 * SIZE_OF_DATA_POINT);
    const auto last_byte = std::chrono::microseconds{(6 + 48) * 10 * 1'000'000 / 9600};
    EXPECT_EQ(now(), last_byte + 3s);
}

TEST_F(EmulatedPortTest, ContinuedReadEndsOnlyAtAGapBetweenBytes)
{
    EXPECT_TRUE(port->read_continued(24).empty());
    EXPECT_EQ(now(), 500ms);

    // Five seconds of bytes, well past a plain read's three.
    meter.add_measurements(insulation_test_measurements(200, clock.local_now()));
    ports.set_paced(true);
    port->write_all(request_bulk_data);
    const std::size_t reply_size = 200 * SIZE_OF_DATA_POINT;
    EXPECT_EQ(port->read_continued(reply_size + 1).size(), reply_size);
    const auto last_byte = 500ms + std::chrono::microseconds{(6 + reply_size) * 10 * 1'000'000 / 9600};
    EXPECT_EQ(now(), last_byte + 500ms);
}

TEST_F(EmulatedPortTest, DiscardLatencyDropsBytesArrivingMeanwhile)
{
    ports.set_paced(true);
    ports.set_discard_latency(20ms);
    port->write_all(request_ack_msg);  // the reply arrives 6.25 ms to 12.5 ms from now
    port->discard_input();
    EXPECT_EQ(now(), 20ms);
    EXPECT_TRUE(port->read(6).empty());
}

TEST_F(EmulatedPortTest, StreamedRecordsArriveEveryIntervalDatedByTheMeterClock)
{
    ports.set_measurement_interval(5s);
    const QDateTime start = clock.local_now();
    port->write_all(request_single_pt_data);
    EXPECT_TRUE(port->read(24).empty()) << "nothing before the first measurement";
    const Bytes first = port->read(24);
    EXPECT_EQ(now(), 5s);
    const DecodedRecord decoded = decode_record(first);
    EXPECT_EQ(decoded.fault, RecordFault::none);
    EXPECT_EQ(decoded.measurement.date_time, DateTime::from_qt(start.addSecs(5)));

    clock.advance(11s);  // two more fall due meanwhile, at 10 s and 15 s
    EXPECT_EQ(port->read(100).size(), 2 * SIZE_OF_DATA_POINT);
    EXPECT_EQ(meter.records().size(), 3u);
}

TEST_F(EmulatedPortTest, ListsTheAdapterOnlyWhilePluggedIn)
{
    auto names = [this] {
        QStringList listed;
        for (const PortInfo& info : ports.list())
            listed << info.name + "|" + info.hardware_id;
        return listed.join(", ");
    };
    EXPECT_EQ(names(), "ttyS0|n/a, ttyUSB0|USB VID:PID=0403:6015 SER=EMU0001 LOCATION=1-1:1.0");
    ports.unplug();
    EXPECT_EQ(names(), "ttyS0|n/a");
    EXPECT_THROW(port->write_all(request_ack_msg), SerialError);
    EXPECT_THROW(ports.open("ttyUSB0"), SerialError);
    ports.plug();
    EXPECT_THROW(port->read(1), SerialError) << "the old handle stays dead";
    port = ports.open("ttyUSB0");
    port->write_all(request_ack_msg);
    EXPECT_EQ(hex_string(port->read(6)), ACK);

    ports.set_open_fails(true);
    EXPECT_THROW(ports.open("ttyUSB0"), SerialError);
    ports.set_open_fails(false);
    EXPECT_THROW(ports.open("ttyACM7"), SerialError);
}

TEST_F(EmulatedPortTest, APortWithoutTheMeterIsSilent)
{
    auto plain = ports.open("ttyS0");
    plain->write_all(request_ack_msg);
    EXPECT_TRUE(plain->read(6).empty());
    EXPECT_EQ(now(), 3s);
    EXPECT_TRUE(ports.written().empty());
}

TEST_F(EmulatedPortTest, AdapterVanishingMidReplyFailsTheReadAfterTheBytesThatCame)
{
    meter.add_measurements(insulation_test_measurements(2, clock.local_now()));
    meter.update_faults([](MeterFaults& f) { f.vanish_after_bytes = 30; });
    port->write_all(request_bulk_data);
    EXPECT_EQ(port->read(24).size(), 24u);
    try {
        port->read(24);
        FAIL() << "read after the adapter vanished";
    } catch (const SerialError& error) {
        EXPECT_NE(std::string(error.what()).find("vanished"), std::string::npos) << error.what();
    }
    EXPECT_EQ(ports.list().size(), 1u);
    EXPECT_THROW(port->write_all(request_ack_msg), SerialError);
}

TEST_F(EmulatedPortTest, RecordsEveryWrite)
{
    port->write_all(request_ack_msg);
    port->write_all(request_info_msg);
    ASSERT_EQ(ports.writes().size(), 2u);
    EXPECT_EQ(ports.writes()[1], request_info_msg);
    EXPECT_EQ(ports.written().size(), 12u);
    port->close();
    EXPECT_THROW(port->write_all(request_ack_msg), SerialError);
}
