// The adapter pulled out at many points of every conversation with the meter. Whatever the point:
// nothing crashes, the monitor ticks on, it reconnects once the adapter is back and serves what was
// cut off, no measurement comes from a broken reply, and the backup file holds every measurement
// that reached the window exactly once.

#include "tests/window/window_fixture.h"
#include "backup/backup_lines.h"
#include "emulator/sample_measurements.h"

#include <gtest/gtest.h>

#include <QCheckBox>

#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

enum class Conversation { connect, bulk, streaming, clock_read, clock_set };

const char* name_of(Conversation conversation)
{
    switch (conversation) {
    case Conversation::connect:
        return "handshake and model request";
    case Conversation::bulk:
        return "bulk download";
    case Conversation::streaming:
        return "streaming step";
    case Conversation::clock_read:
        return "clock read";
    case Conversation::clock_set:
        return "clock set";
    }
    return "?";
}

// Bytes the meter sends in each conversation; a cut at the full length lets the reply through
// whole and pulls the adapter out right after it.
constexpr std::size_t STORED_RECORDS = 20;
constexpr std::size_t CONNECT_BYTES = SIZE_OF_REQ_ACK_MSG + SIZE_OF_REQ_MODEL_MSG;
constexpr std::size_t BULK_BYTES = STORED_RECORDS * SIZE_OF_DATA_POINT;
constexpr std::size_t RANDOM_BULK_CUTS = 12;
constexpr std::uint64_t DEFAULT_SEED = 20240301;
// Streamed measurements taken before the cut, and after the reconnect.
constexpr int STEPS_BEFORE_CUT = 6;
constexpr int STEPS_AFTER_RECONNECT = 8;
constexpr int MOST_STEPS_TO_THE_CUT = 10;

struct Cut {
    Conversation conversation;
    std::size_t offset;
    bool power_cycled = false;  // the meter comes back switched off and on
};

std::string describe(const Cut& cut)
{
    return std::string(name_of(cut.conversation)) + ", adapter gone after " + std::to_string(cut.offset) + " bytes"
        + (cut.power_cycled ? ", meter power-cycled" : "");
}

// Replay a failure with UNPLUG_MATRIX_SEED set to the seed it printed.
std::uint64_t matrix_seed()
{
    const char* text = std::getenv("UNPLUG_MATRIX_SEED");
    return text ? std::strtoull(text, nullptr, 10) : DEFAULT_SEED;
}

std::vector<Cut> every_offset(Conversation conversation, std::size_t bytes, bool power_cycled = false)
{
    std::vector<Cut> cuts;
    for (std::size_t offset = 0; offset <= bytes; ++offset)
        cuts.push_back({conversation, offset, power_cycled});
    return cuts;
}

// Record boundaries and both ends, then offsets drawn from the seed.
std::vector<Cut> bulk_cuts(std::uint64_t seed)
{
    std::vector<Cut> cuts;
    for (std::size_t offset : {std::size_t{0}, std::size_t{1}, SIZE_OF_DATA_POINT - 1, SIZE_OF_DATA_POINT,
             SIZE_OF_DATA_POINT + 1, BULK_BYTES / 2, BULK_BYTES - 1, BULK_BYTES})
        cuts.push_back({Conversation::bulk, offset});
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<std::size_t> offset(0, BULK_BYTES);
    for (std::size_t k = 0; k < RANDOM_BULK_CUTS; ++k)
        cuts.push_back({Conversation::bulk, offset(random)});
    return cuts;
}

QStringList table_lines(const WindowFixture& f)
{
    QStringList lines;
    for (int row = 0; row < f.rows(); ++row)
        lines << f.cell(row, 0) + ',' + f.cell(row, 1) + ',' + f.cell(row, 2) + ',' + f.cell(row, 3) + ',';
    return lines;
}

QStringList backup_measurement_lines(const WindowFixture& f)
{
    QStringList lines = f.backup_text().split('\n', Qt::SkipEmptyParts);
    lines.removeIf([](const QString& line) { return !line.endsWith(','); });
    return lines;
}

// Every measurement the meter holds, stored or streamed, in the backup file's line form.
QStringList meter_lines(const MeterEmulator& meter)
{
    QStringList lines;
    for (const Bytes& record : meter.records())
        lines << QString::fromStdString(measurement_line(decode_record(record).measurement));
    return lines;
}

// One cut, on a program of its own.
class CutRun {
public:
    CutRun()
    {
        f.meter.add_measurements(
            insulation_test_measurements(STORED_RECORDS, QDateTime(QDate(2024, 3, 1), QTime(9, 0))));
    }

    void run(const Cut& cut);

private:
    void arm(const Cut& cut)
    {
        f.meter.update_faults([&](MeterFaults& faults) { faults.vanish_after_bytes = cut.offset; });
    }
    bool cut_done() const { return !f.ports.plugged(); }

    // One tick and one intake run, as the program's timers would run them.
    void step()
    {
        ASSERT_TRUE(f.ticks.armed()) << "the monitor stopped ticking";
        f.tick();
        f.window->insert_data();
    }

    // The tick that finds the adapter gone, then the adapter back and the tick that reconnects.
    void reconnect(bool power_cycled)
    {
        ASSERT_TRUE(cut_done()) << "the adapter never vanished";
        step();
        EXPECT_FALSE(f.state.connection);
        if (power_cycled)
            f.meter.power_cycle();
        f.ports.plug();
        step();
        EXPECT_TRUE(f.state.connection);
        EXPECT_FALSE(f.state.kld540c_mismatch);
        EXPECT_EQ(f.state.model(), "KLD-540C");
    }

    void expect_backup_holds_the_window_once()
    {
        const QStringList rows = table_lines(f);
        EXPECT_EQ(backup_measurement_lines(f), rows);
        QStringList unique = rows;
        EXPECT_EQ(unique.removeDuplicates(), 0);
        const QStringList held = meter_lines(f.meter);
        for (const QString& row : rows)
            EXPECT_TRUE(held.contains(row)) << "not a measurement the meter took: " << row.toStdString();
    }

    void run_connect(const Cut& cut);
    void run_bulk(const Cut& cut);
    void run_streaming(const Cut& cut);
    void run_clock(const Cut& cut);

    WindowFixture f;
};

void CutRun::run(const Cut& cut)
{
    switch (cut.conversation) {
    case Conversation::connect:
        return run_connect(cut);
    case Conversation::bulk:
        return run_bulk(cut);
    case Conversation::streaming:
        return run_streaming(cut);
    case Conversation::clock_read:
    case Conversation::clock_set:
        return run_clock(cut);
    }
}

// The first tick, inside start-up, is cut; the window is built on what it left.
void CutRun::run_connect(const Cut& cut)
{
    arm(cut);
    f.start_program();
    f.window->insert_data();
    reconnect(cut.power_cycled);
    // A window built while no meter answered keeps its controls off: a download is asked for by hand.
    f.state.acquire_bulk_data_flag = true;
    step();
    EXPECT_EQ(f.rows(), static_cast<int>(STORED_RECORDS));
    expect_backup_holds_the_window_once();
}

void CutRun::run_bulk(const Cut& cut)
{
    f.start_program();
    arm(cut);
    f.control<QPushButton>("buttonAcquire")->click();
    step();
    EXPECT_EQ(f.rows(), 0) << "a measurement came from a broken reply";
    EXPECT_TRUE(f.state.acquire_bulk_data_flag) << "the cut download is no longer asked for";
    reconnect(cut.power_cycled);
    step();
    EXPECT_FALSE(f.state.acquire_bulk_data_flag);
    EXPECT_EQ(f.rows(), static_cast<int>(STORED_RECORDS));
    expect_backup_holds_the_window_once();
}

void CutRun::run_streaming(const Cut& cut)
{
    f.meter.clear_records();
    f.start_program();
    f.control<QCheckBox>("chkAuto")->click();
    for (int k = 0; k < STEPS_BEFORE_CUT; ++k)
        step();
    const int rows_before = f.rows();
    ASSERT_GT(rows_before, 0);
    ASSERT_EQ(rows_before, static_cast<int>(f.meter.records().size()));

    arm(cut);
    for (int k = 0; k < MOST_STEPS_TO_THE_CUT && !cut_done(); ++k)
        step();
    // The record being sent when the adapter went: only a whole one may reach the window.
    const int sent_whole = cut.offset >= SIZE_OF_DATA_POINT ? 1 : 0;
    EXPECT_EQ(f.rows(), rows_before + sent_whole);
    EXPECT_EQ(f.rows(), static_cast<int>(f.meter.records().size()) - 1 + sent_whole);

    reconnect(cut.power_cycled);
    ASSERT_TRUE(f.control<QCheckBox>("chkAuto")->isChecked());
    const int rows_at_reconnect = f.rows();
    for (int k = 0; k < STEPS_AFTER_RECONNECT; ++k)
        step();
    EXPECT_GT(f.rows(), rows_at_reconnect + 1) << "measurements did not arrive again";
    expect_backup_holds_the_window_once();
}

void CutRun::run_clock(const Cut& cut)
{
    const bool reading = cut.conversation == Conversation::clock_read;
    const QString title = reading ? "Read KLD-540C Clock" : "Reset KLD-540C Clock";
    f.start_program();
    f.meter.set_meter_time(f.clock.local_now().addDays(-40));
    arm(cut);
    if (reading)
        f.window->read_meter_clock();
    else
        f.window->set_meter_clock();
    step();
    std::atomic<bool>& request = reading ? f.state.request_clock_read_flag : f.state.request_clock_reset_flag;
    EXPECT_TRUE(request) << "the cut request is no longer asked for";
    reconnect(cut.power_cycled);
    f.notices.clear();
    step();
    EXPECT_FALSE(request);
    const std::vector<RecordedBox> boxes = f.notices.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, title.toStdString());
    EXPECT_EQ(boxes[0].text.rfind("Success", 0), 0u) << boxes[0].text;
    if (!reading) {
        EXPECT_LE(std::abs(f.meter.meter_time().secsTo(f.clock.local_now())), 5);
    }
}

void run_each(const std::vector<Cut>& cuts)
{
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(describe(cut));
        CutRun().run(cut);
    }
}

TEST(UnplugMatrix, HandshakeAndModelRequest) { run_each(every_offset(Conversation::connect, CONNECT_BYTES)); }

TEST(UnplugMatrix, BulkDownload)
{
    const std::uint64_t seed = matrix_seed();
    std::cout << "bulk cuts drawn with seed " << seed << " (replay with UNPLUG_MATRIX_SEED=" << seed << ")\n";
    SCOPED_TRACE("seed " + std::to_string(seed));
    run_each(bulk_cuts(seed));
}

// Streaming resumes on a meter that comes back as it was and on one that has forgotten it was
// asked to stream, while "Auto Connect" stays ticked.
TEST(UnplugMatrix, StreamingStep)
{
    for (bool power_cycled : {false, true})
        run_each(every_offset(Conversation::streaming, SIZE_OF_DATA_POINT, power_cycled));
}

TEST(UnplugMatrix, ClockReadAndClockSet)
{
    for (Conversation clock : {Conversation::clock_read, Conversation::clock_set})
        run_each(every_offset(clock, SIZE_OF_CLOCK_ACK_MSG));
}

}
