#include "tests/serial/pseudo_terminal.h"
#include "link/qt_serial_port.h"

#include <gtest/gtest.h>

#include <QThread>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace {
const Bytes REQUEST{0xAA, 0x55, 0x15, 0x00, 0x00, 0x15};
const Bytes REPLY{0xAA, 0x55, 0x15, 0x00, 0x15, 0x00};

// Collects Qt's warnings while it lives: Qt reports a port used from the wrong thread that way.
class QtWarnings {
public:
    QtWarnings() { previous_ = qInstallMessageHandler(&QtWarnings::collect); }
    ~QtWarnings() { qInstallMessageHandler(previous_); }

    static QStringList seen()
    {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    static void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        std::lock_guard lock(mutex_);
        if (type != QtDebugMsg && type != QtInfoMsg)
            seen_.append(message);
    }

    inline static std::mutex mutex_;
    inline static QStringList seen_;
    QtMessageHandler previous_;
};

class QtSerialPortTest : public testing::Test {
protected:
    PseudoTerminal pty;
    QtSerialPort port{pty.slave_path()};
};

TEST_F(QtSerialPortTest, writes_a_request_and_reads_the_whole_reply)
{
    port.write_all(REQUEST);
    EXPECT_EQ(pty.receive(REQUEST.size()), REQUEST);

    pty.send(REPLY);
    EXPECT_EQ(port.read(REPLY.size()), REPLY);
}

TEST_F(QtSerialPortTest, a_lull_after_some_bytes_ends_the_read_with_what_came)
{
    // The rest comes well after the inter-byte time-out but well before the read's own one, so
    // only a read that ends at the lull returns the first half alone.
    const ByteView first = ByteView(REPLY).first(3);
    const ByteView rest = ByteView(REPLY).last(3);
    pty.send(first);
    std::jthread late_sender([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds{1500});
        pty.send(rest);
    });

    EXPECT_EQ(port.read(REPLY.size()), Bytes(first.begin(), first.end()));
    EXPECT_EQ(port.read(rest.size()), Bytes(rest.begin(), rest.end()));
}

TEST_F(QtSerialPortTest, a_read_with_nothing_coming_lasts_its_whole_time_out)
{
    // The streaming step tells a read ended by its limit from one ended by a gap by how long it
    // lasted, so a read must never end before its limit, not even by a fraction of a millisecond.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto started = std::chrono::steady_clock::now();
        EXPECT_TRUE(port.read(1).empty());
        EXPECT_GE(std::chrono::steady_clock::now() - started, port_settings::READ_TIMEOUT) << "attempt " << attempt;
    }
}

// Seventy bytes 50 ms apart: 3.5 s in all, longer than a plain read's 3 s. The sender notes when
// each send began and ended, so a trial knows afterwards whether every byte came within the 0.5 s
// that keeps a continued read going; a trial whose sender a busy machine held up longer than that
// proves nothing about the read, and the next one is made.
struct Trickle {
    static constexpr std::size_t BYTES = 70;
    static constexpr std::chrono::milliseconds SPACING{50};
    // Below the inter-byte time-out by more than the read's millisecond rounding.
    static constexpr std::chrono::milliseconds LATEST_GAP = port_settings::INTER_BYTE_TIMEOUT - SPACING;
    static_assert(BYTES * SPACING > port_settings::READ_TIMEOUT);

    Bytes sent;
    Bytes read;
    bool every_byte_in_time = true;
};

Trickle trickle_into(PseudoTerminal& pty, QtSerialPort& port)
{
    Trickle trial;
    for (std::size_t k = 0; k < Trickle::BYTES; ++k)
        trial.sent.push_back(static_cast<std::uint8_t>(k));
    std::jthread sender([&] {
        std::chrono::steady_clock::time_point previous_began;
        for (std::size_t k = 0; k < trial.sent.size(); ++k) {
            const auto began = std::chrono::steady_clock::now();
            pty.send(Bytes{trial.sent[k]});
            // The byte arrived before the send ended and its forerunner after that one began.
            if (k > 0 && std::chrono::steady_clock::now() - previous_began >= Trickle::LATEST_GAP)
                trial.every_byte_in_time = false;
            previous_began = began;
            std::this_thread::sleep_for(Trickle::SPACING);
        }
    });
    trial.read = port.read_continued(Trickle::BYTES + 1);
    return trial;
}

TEST_F(QtSerialPortTest, a_continued_read_goes_on_past_the_read_time_out_while_bytes_keep_coming)
{
    constexpr int TRIALS = 5;
    for (int attempt = 0; attempt < TRIALS; ++attempt) {
        const Trickle trial = trickle_into(pty, port);
        // Whatever the sender's pace, the read gives the bytes in order and none that were not sent.
        ASSERT_LE(trial.read.size(), trial.sent.size());
        ASSERT_TRUE(std::equal(trial.read.begin(), trial.read.end(), trial.sent.begin()));
        if (trial.every_byte_in_time) {
            EXPECT_EQ(trial.read, trial.sent) << "attempt " << attempt;
            return;
        }
        port.discard_input();
    }
    GTEST_SKIP() << "the machine held the sender up for 0.45 s or more in each of " << TRIALS << " trials";
}

TEST_F(QtSerialPortTest, bytes_beyond_the_count_wait_for_the_next_read)
{
    const Bytes ten{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    pty.send(ten);
    pty.wait_until_queued(ten.size());

    EXPECT_EQ(port.read(4), Bytes(ten.begin(), ten.begin() + 4));
    EXPECT_EQ(port.read(6), Bytes(ten.begin() + 4, ten.end()));
}

TEST_F(QtSerialPortTest, discarding_input_drops_bytes_already_read_into_the_port_and_those_still_queued)
{
    pty.send(Bytes{0xEE, 0xEE, 0xEE, 0xEE});
    pty.wait_until_queued(4);
    ASSERT_EQ(port.read(1), Bytes{0xEE});  // pulls every queued byte into the port's own buffer
    pty.send(Bytes{0xDD, 0xDD});
    pty.wait_until_queued(2);

    port.discard_input();
    pty.send(REPLY);
    EXPECT_EQ(port.read(REPLY.size()), REPLY);
}

TEST_F(QtSerialPortTest, a_vanished_adapter_is_an_error_naming_the_port)
{
    pty.hang_up();
    try {
        port.read(REPLY.size());
        FAIL() << "reading from a hung-up line returned";
    } catch (const SerialError& error) {
        EXPECT_NE(std::string(error.what()).find(pty.slave_path().toStdString()), std::string::npos) << error.what();
    }
}

TEST_F(QtSerialPortTest, works_on_the_thread_it_was_handed_to_and_back)
{
    QtWarnings warnings;
    QThread* const home = QThread::currentThread();
    Bytes received;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        port.write_all(REQUEST);
        received = port.read(REPLY.size());
        port.move_to_thread(home);
    }));
    port.move_to_thread(worker.get());
    pty.send(REPLY);
    worker->start();
    worker->wait();

    EXPECT_EQ(received, REPLY);
    EXPECT_EQ(pty.receive(REQUEST.size()), REQUEST);
    port.write_all(REQUEST);
    EXPECT_EQ(pty.receive(REQUEST.size()), REQUEST);
    EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
}

TEST_F(QtSerialPortTest, a_closed_port_refuses_work)
{
    port.close();
    EXPECT_THROW(port.read(1), SerialError);
    EXPECT_THROW(port.write_all(REPLY), SerialError);
    EXPECT_THROW(port.discard_input(), SerialError);
}

TEST(QtSerialPorts, lists_the_extra_ports_and_opens_them_by_path_or_plain_name)
{
    PseudoTerminal pty;
    const QString path = pty.slave_path();
    QtSerialPorts ports({{path, "emulated meter", "USB VID:PID=0403:6015 SER=EMU LOCATION=" + path}});

    const auto listed = ports.list();
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed.back().name, path);

    for (const QString& name : {path, path.sliced(QStringLiteral("/dev/").size())}) {
        auto port = ports.open(name);
        pty.send(Bytes{0x42});
        EXPECT_EQ(port->read(1), Bytes{0x42}) << name.toStdString();
    }
}

TEST(QtSerialPorts, lists_again_until_a_new_usb_adapter_shows_its_ids)
{
    int listings = 0;
    std::vector<SystemPort> system{{"ttyS0", "", {}}, {"ttyUSB0", "", {}}};
    QtSerialPorts ports({},
        {[&] {
             ++listings;
             return system;
         },
            [] { return std::optional<std::string>("the same nodes throughout"); }});
    auto adapter_id = [&] { return ports.list().back().hardware_id.toStdString(); };

    EXPECT_EQ(adapter_id(), "n/a");
    // The system publishes the adapter's IDs a moment after its node appeared.
    system.back().usb = {0x0403, 0x6015, "A1", "/dev/ttyUSB0"};
    EXPECT_EQ(adapter_id(), "USB VID:PID=0403:6015 SER=A1 LOCATION=/dev/ttyUSB0");

    const int listings_with_ids = listings;
    ports.list();
    ports.list();
    EXPECT_EQ(listings, listings_with_ids) << "a port that is not USB never has IDs and needs no new listing";
}

TEST(QtSerialPorts, opening_a_missing_port_is_an_error_naming_it)
{
    QtSerialPorts ports;
    try {
        ports.open("/dev/no-such-meter-port");
        FAIL() << "opened a port that does not exist";
    } catch (const SerialError& error) {
        EXPECT_NE(std::string(error.what()).find("/dev/no-such-meter-port"), std::string::npos) << error.what();
    }
}

TEST(HardwareIdText, usb_ports_carry_their_ids_and_others_none)
{
    struct Case {
        UsbIdentity port;
        QString expected;
    };
    const Case cases[] = {
        {{0x0403, 0x6015, "DK0ABC12", "/dev/ttyUSB0"}, "USB VID:PID=0403:6015 SER=DK0ABC12 LOCATION=/dev/ttyUSB0"},
        {{0x1a86, 0x7523, "", "/dev/ttyUSB1"}, "USB VID:PID=1A86:7523 SER= LOCATION=/dev/ttyUSB1"},
        {{0x0001, 0x000f, "x", "COM3"}, "USB VID:PID=0001:000F SER=x LOCATION=COM3"},
        {{std::nullopt, std::nullopt, "", "/dev/ttyS0"}, "n/a"},
        {{0x0403, std::nullopt, "", "/dev/ttyS1"}, "n/a"},
        {{std::nullopt, 0x6015, "", "/dev/ttyS2"}, "n/a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hardware_id_text(c.port), c.expected) << c.expected.toStdString();
}
}
