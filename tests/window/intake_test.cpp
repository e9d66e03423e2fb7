// The intake: batches into the table without duplicates, the count, the status line, the cursor
// and the streamed export.

#include "tests/window/window_fixture.h"
#include "testbed/memory_sheet.h"
#include "window/intake.h"
#include "backup/backup_lines.h"
#include "link/trace.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTextDocumentFragment>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

QStringList backup_lines(const WindowFixture& f) { return f.backup_text().split('\n', Qt::SkipEmptyParts); }

// The meter's records as backup lines, in the order it took them.
QStringList meter_lines(const WindowFixture& f)
{
    QStringList lines;
    // Goes through the same decoding and line format as a measurement in the backup file, so the
    // result can be compared with backup lines and table rows text by text.
    for (const Bytes& record : f.meter.records())
        lines << QString::fromStdString(measurement_line(decode_record(record).measurement));
    return lines;
}

// The table's rows in the backup file's line format.
QStringList row_lines(const WindowFixture& f)
{
    QStringList lines;
    // The comma after the last field is needed: measurement lines end with one, and the comparison
    // is exact.
    for (int row = 0; row < f.rows(); ++row)
        lines << f.cell(row, 0) + ',' + f.cell(row, 1) + ',' + f.cell(row, 2) + ',' + f.cell(row, 3) + ',';
    return lines;
}

// The backup file without its header blocks.
QStringList backup_measurement_lines(const WindowFixture& f)
{
    QStringList lines = backup_lines(f);
    // A line counts as a measurement when it ends with a comma. Lines of a header block do not, so
    // what is left keeps the order of the file.
    lines.removeIf([](const QString& line) { return !line.endsWith(','); });
    return lines;
}

int measurement_lines(const WindowFixture& f)
{
    int count = 0;
    // The comparison adds 1 for a measurement line and 0 for any other.
    for (const QString& line : backup_lines(f))
        count += line.endsWith(',');
    return count;
}

TEST(Intake, DuplicatesInsideABatchAndAgainstTheTableAreSkipped)
{
    WindowFixture f;
    f.meter.add_measurements({taken_at(0), taken_at(1, 0, 2.0e5), taken_at(1, 0, 9.0e9), taken_at(2)});
    f.start_program();

    f.download();
    ASSERT_EQ(f.rows(), 3);
    EXPECT_EQ(f.cell(1, 1), "2.00E+05");  // the first of the two 09:01:00 measurements
    EXPECT_EQ(f.count_line(), "3 Measurements Received");
    EXPECT_EQ(measurement_lines(f), 3);
    EXPECT_FALSE(f.state.data_available_flag);

    // The meter's memory again, one newer measurement added.
    f.meter.add_measurement(taken_at(3));
    f.download();
    EXPECT_EQ(f.rows(), 4);
    EXPECT_EQ(f.cell(3, 0), "2024-03-01 09:03:00");
    EXPECT_EQ(f.count_line(), "4 Measurements Received");
    EXPECT_EQ(measurement_lines(f), 4);

    // Nothing new: the batch is consumed, one more header block and nothing under it.
    const QString before = f.backup_text();
    f.download();
    EXPECT_EQ(f.rows(), 4);
    const QString after = f.backup_text();
    EXPECT_TRUE(after.startsWith(before));
    EXPECT_EQ(after.mid(before.size()).count('\n'), 3);
    EXPECT_TRUE(after.endsWith("\n\n"));
    EXPECT_FALSE(f.state.data_available_flag);

    // After "Clear List" the same measurements count as new.
    f.control<QPushButton>("clearButton")->click();
    EXPECT_EQ(f.rows(), 0);
    EXPECT_EQ(f.count_line(), "0 Measurements Received");
    f.download();
    EXPECT_EQ(f.rows(), 4);
    EXPECT_EQ(f.count_line(), "4 Measurements Received");
    EXPECT_EQ(measurement_lines(f), 8);
}

TEST(Intake, RowsHoldTheMeasurementTexts)
{
    // Resistances lie between 0.001 ohm (one thousandth, the meter's unit) and about 1.8E+16 ohm
    // (eight bytes of thousandths), so the exponent never needs a third digit.
    struct Case {
        double ohms;
        int period;
        std::uint8_t voltage_code;
        const char* resistance;
        const char* period_text;
        const char* voltage;
    };
    // From code 1 upwards each voltage code is ten times the one before: 1 gives 0.0001, 4 gives
    // 0.1, 6 gives 10 and 7 gives 100. Code 0 gives plain 0. The period 65535 is the largest that
    // sixteen bits hold.
    const Case cases[] = {
        {250, 15, 7, "2.50E+02", "15", "100"},
        {0.5, 600, 1, "5.00E-01", "600", "0.0001"},
        {0, 0, 0, "0.00E+00", "0", "0"},
        {0.001, 65535, 4, "1.00E-03", "65535", "0.1"},
        {9.0e15, 30, 6, "9.00E+15", "30", "10"},
    };
    WindowFixture f;
    for (std::size_t k = 0; k < std::size(cases); ++k)
        f.meter.add_measurement(
            taken_at(static_cast<int>(k), 59, cases[k].ohms, cases[k].period, cases[k].voltage_code));
    f.start_program();
    f.download();

    ASSERT_EQ(f.rows(), static_cast<int>(std::size(cases)));
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const int row = static_cast<int>(k);
        // The minute is padded to two digits: the case with index 3 is expected at 09:03:59.
        EXPECT_EQ(f.cell(row, 0), QString("2024-03-01 09:%1:59").arg(k, 2, 10, QChar('0')));
        EXPECT_EQ(f.cell(row, 1), cases[k].resistance);
        EXPECT_EQ(f.cell(row, 2), cases[k].period_text);
        EXPECT_EQ(f.cell(row, 3), cases[k].voltage);
    }
}

TEST(Intake, StatusLine)
{
    struct Case {
        int progress;
        bool connection, mismatch;
        const char* expected;
    };
    const Case cases[] = {
        {100, true, false, "Connected  "},
        {1, false, true, "Connected  "},
        {99, true, false, "Connected  "},
        {0, true, false, "Connected KLD-540C 3.15"},
        {0, true, true, "Not Connected  "},
        {0, false, false, "Not Connected  "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(status_text(c.progress, c.connection, c.mismatch, "KLD-540C", "3.15").toStdString(), c.expected)
            << c.progress << c.connection << c.mismatch;
}

TEST(Intake, StatusLineNamesTheOtherDevicesLeftAloneWhileNoMeterIsConnected)
{
    struct Case {
        bool connection, mismatch;
        QStringList others;
        const char* expected;
    };
    const Case cases[] = {
        {false, true, {"ttyUSB1"}, "ttyUSB1: another device on a 0403:6015 adapter, left alone"},
        {true, true, {"COM3", "COM4"}, "COM3, COM4: other devices on 0403:6015 adapters, left alone"},
        {false, true, {"tty\x1b[2J"}, "tty\\x1b[2J: another device on a 0403:6015 adapter, left alone"},
        {true, false, {"ttyUSB1"}, "Connected KLD-540C 3.15"},
        {false, true, {}, "Not Connected  "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(status_text(0, c.connection, c.mismatch, "KLD-540C", "3.15", c.others).toStdString(), c.expected)
            << c.others.join(',').toStdString();
}

TEST(Intake, StatusLineNamesAMeterInItsBootloader)
{
    EXPECT_EQ(status_text(0, true, false, QStringLiteral("KLD540CL"), QStringLiteral("1.0")),
        QStringLiteral(
            "Connected KLD540CL 1.0, in its bootloader: run Help > Firmware Upgrade again to finish the upgrade"));
    EXPECT_EQ(
        status_text(50, true, false, QStringLiteral("KLD540CL"), QStringLiteral("1.0")), QStringLiteral("Connected  "))
        << "during the upgrade the progress says where it is";
}

// Each control character becomes visible text, so a line feed shows as a backslash and an n. The
// status stays on one line, and printable characters such as "[2J" are left as they are.
TEST(Intake, StatusLineShowsControlCharactersFromTheMeterEscaped)
{
    EXPECT_EQ(status_text(0, true, false, QStringLiteral("KLD\x1b[2J\n540C"), QStringLiteral("3.15\r")),
        QStringLiteral("Connected KLD\\x1b[2J\\n540C 3.15\\r"));
}

// Whatever the status says, the right frame keeps its width: "Clear List" narrowed while an
// upgrade ran, and a long status widened the frame over the table.
TEST(Intake, TheStatusLeavesTheRightFramesWidthAsItIs)
{
    WindowFixture f;
    f.start_program();
    f.root.show();
    const auto clear_list_width = [&f] {
        f.window->insert_data();
        // The frames' layouts follow on the requests the label's new text posted.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return f.control<QPushButton>("clearButton")->width();
    };
    const int connected = clear_list_width();
    f.state.firmware_update_progress = 50;
    EXPECT_EQ(clear_list_width(), connected) << "\"Connected  \" during an upgrade";
    f.state.firmware_update_progress = 0;
    f.state.connection = false;
    f.state.set_other_devices({"ttyUSB1", "ttyUSB2", "ttyUSB3"});
    EXPECT_EQ(clear_list_width(), connected) << "other devices left alone";
    EXPECT_FALSE(f.control<QLabel>("label_connection")->toolTip().isEmpty());
}

// A meter's texts show as they are: markup in them is no heading that would make the line tall.
TEST(Intake, TheStatusLineShowsMarkupFromTheMeterAsText)
{
    WindowFixture f;
    f.meter.set_identity(MeterMode::application, ModelFields::text("KLD-540C", "<h1>3.15"));
    f.start_program();
    f.window->insert_data();

    // Too long for the line, it is cut short there and whole in the tooltip.
    auto* status = f.control<QLabel>("label_connection");
    EXPECT_TRUE(status->text().startsWith("Connected KLD-540C <h1>")) << status->text().toStdString();
    EXPECT_EQ(QTextDocumentFragment::fromHtml(status->toolTip()).toPlainText(), "Connected KLD-540C <h1>3.15");
    EXPECT_LE(status->sizeHint().height(), status->fontMetrics().height() + 2 * status->margin() + 2);
}

TEST(Intake, NotConnectedWritesItsDiagnosticLines)
{
    WindowFixture f;
    f.ports.unplug();
    guiMain& w = f.start_program();
    std::vector<std::string> lines;
    // Set after the program has started, so that only the lines written by the one intake run
    // below are collected.
    set_trace_sink([&](std::string_view line) { lines.emplace_back(line); });
    w.insert_data();
    // The sink refers to a local list, so it is removed before that list goes out of scope.
    set_trace_sink({});

    EXPECT_EQ(lines, (std::vector<std::string>{"Connect.connection=False", "Connect.kld540c_mismatch=True"}));
}

// How the meter or the adapter responds to the download in the next test.
enum class Answer { batch, silent_meter, only_corrupted_records, no_adapter };

TEST(Intake, TheBusyCursorEndsWhenTheDownloadIsAnswered)
{
    struct Case {
        const char* name;
        Answer answer;
        bool busy_after;
    };
    // The cursor returns to the arrow once the download is over, even when it brought nothing
    // usable. Without an adapter the request has not been answered yet, so the cursor stays busy.
    const Case cases[] = {
        {"a batch", Answer::batch, false},
        {"a silent meter", Answer::silent_meter, false},
        {"only corrupted records", Answer::only_corrupted_records, false},
        {"no adapter: the request waits", Answer::no_adapter, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f;
        f.meter.add_measurements({taken_at(0), taken_at(1)});
        guiMain& w = f.start_program();
        MeterFaults faults;
        if (c.answer == Answer::silent_meter)
            faults.silent = true;
        // Both stored measurements are damaged, one in its checksum and one in its hour, so no
        // good record is left in the batch.
        if (c.answer == Answer::only_corrupted_records)
            faults.corrupt_bulk_records = {{1, RecordCorruption::checksum}, {2, RecordCorruption::hour_24}};
        f.meter.set_faults(faults);
        // Unplugged after the start and before the click, so the request is raised but cannot be
        // carried out.
        if (c.answer == Answer::no_adapter)
            f.ports.unplug();

        f.control<QPushButton>("buttonAcquire")->click();
        EXPECT_EQ(f.root.cursor().shape(), Qt::WaitCursor);
        f.tick();
        w.insert_data();
        EXPECT_EQ(f.root.cursor().shape(), c.busy_after ? Qt::WaitCursor : Qt::ArrowCursor);
        // A second run with nothing new must not change the cursor: a finished wait does not come
        // back and a pending one is not dropped.
        w.insert_data();
        EXPECT_EQ(f.root.cursor().shape(), c.busy_after ? Qt::WaitCursor : Qt::ArrowCursor);
    }
}

// The link counts the records a download has read; the test plays that count, since a download
// in virtual time ends inside one tick.
TEST(Intake, TheCountLineSaysHowFarARunningDownloadHasCome)
{
    struct Case {
        const char* name;
        bool silent_meter;
        const char* after;
    };
    const Case cases[] = {
        {"the download ends", false, "3 Measurements Received"},
        {"the download fails", true, "0 Measurements Received"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f;
        f.meter.add_measurements({taken_at(0), taken_at(1), taken_at(2)});
        guiMain& w = f.start_program();
        MeterFaults faults;
        faults.silent = c.silent_meter;
        f.meter.set_faults(faults);
        // A count left over from an earlier download. The first line after the click must say 0,
        // so this value must not show through.
        f.state.bulk_records_received = 57;  // the last download's

        f.control<QPushButton>("buttonAcquire")->click();
        // No tick has run since the click, so the download is asked for and not yet carried out.
        // In this state the count line reports progress instead of the number of rows.
        w.insert_data();
        EXPECT_EQ(f.count_line(), "Downloading: 0 measurements so far");
        // Counts around the change from plural to singular and back: 0 and 57 take "measurements",
        // while 1 takes "measurement".
        for (const auto& [count, text] : std::vector<std::pair<int, const char*>>{
                 {0, "Downloading: 0 measurements so far"},
                 {1, "Downloading: 1 measurement so far"},
                 {57, "Downloading: 57 measurements so far"},
                 {340, "Downloading: 340 measurements so far"},
             }) {
            f.state.bulk_records_received = count;
            w.insert_data();
            EXPECT_EQ(f.count_line(), text);
        }
        // The tick carries out the download. Whether it ends or fails, the line goes back to the
        // number of rows in the table, 3 or 0.
        f.tick();
        w.insert_data();
        EXPECT_EQ(f.count_line(), c.after);
    }
}

// Each download brings five rows more than the nine the table shows.
TEST(Intake, TheTableFollowsNewRowsOnlyWhileScrolledToItsEnd)
{
    WindowFixture f;
    f.start_program();
    f.root.show();
    int minute = 0;
    // The minute runs on from call to call, so each measurement has a new time and every download
    // adds exactly five rows.
    auto download_five_more = [&] {
        for (int k = 0; k < 5; ++k)
            f.meter.add_measurement(taken_at(minute++));
        f.download();
        // Delivers the events the view has posted to itself, so that deferred layout and scrolling
        // are done before the visible rows are looked at.
        QCoreApplication::sendPostedEvents();
    };
    const QTableView* table = f.control<QTableView>("datatree");
    QScrollBar* scrollbar = f.control<QScrollBar>("yscroll");
    // Looks up the row at the bottom pixel of the visible area. It is the table's last row only
    // when the view is scrolled to its end.
    auto last_row_shown = [&] { return table->rowAt(table->viewport()->height() - 1) == f.rows() - 1; };
    download_five_more();
    download_five_more();
    ASSERT_EQ(f.rows(), 10);
    EXPECT_TRUE(last_row_shown());
    download_five_more();
    EXPECT_TRUE(last_row_shown());

    // With fifteen rows and about nine visible, value 2 puts row 2 at the top, well short of the
    // end. After five more rows the same row must still be on top.
    scrollbar->setValue(2);
    download_five_more();
    EXPECT_EQ(table->rowAt(0), 2);
    EXPECT_FALSE(last_row_shown());

    // Going back to the end by hand is enough for the table to follow new rows again.
    scrollbar->setValue(scrollbar->maximum());
    download_five_more();
    EXPECT_TRUE(last_row_shown());
}

TEST(Intake, WhileAutoConnectIsTickedEveryNewMeasurementIsExported)
{
    WindowFixture f;
    f.meter.add_measurements({taken_at(0, 0, 250, 30, 7), taken_at(1), taken_at(1, 0, 3e3)});
    f.start_program();
    f.control<QCheckBox>("chkAuto")->click();
    ASSERT_TRUE(f.state.acquire_single_data_points_flag);
    f.download();

    ASSERT_EQ(f.exported.size(), 2u);
    EXPECT_EQ(f.exported[0], (RowTexts{"2024-03-01 09:00:00", "2.50E+02", "30", "100"}));
    EXPECT_EQ(f.exported[1], (RowTexts{"2024-03-01 09:01:00", "1.00E+05", "15", "10"}));

    f.control<QCheckBox>("chkAuto")->click();
    EXPECT_FALSE(f.state.acquire_single_data_points_flag);
    f.meter.add_measurement(taken_at(2));
    f.download();
    EXPECT_EQ(f.exported.size(), 2u);
    EXPECT_TRUE(f.notices.boxes().empty());
}

// A streamed export that fails raises no box: a line beside the status says why, and no later
// measurement is offered to the spreadsheet, whose active cell is no longer where the next record
// belongs, until "Copy to Excel" succeeds.
TEST(Intake, AFailedStreamedExportPausesTheStreamedExportsQuietlyUntilACopySucceeds)
{
    WindowFixture f;
    f.meter.add_measurements({taken_at(0), taken_at(1), taken_at(2)});
    guiMain& w = f.start_program();
    f.control<QCheckBox>("chkAuto")->click();
    f.during_export = [](const RowTexts&) {
        throw std::runtime_error("LibreOffice is not running: start LibreOffice Calc with a spreadsheet open.");
    };
    f.download();

    EXPECT_EQ(f.rows(), 3);
    EXPECT_EQ(f.count_line(), "3 Measurements Received");
    EXPECT_EQ(measurement_lines(f), 3);
    EXPECT_EQ(f.exported.size(), 1u) << "the rest of the batch is let go";
    EXPECT_TRUE(f.notices.boxes().empty());
    const QLabel* paused_line = f.control<QLabel>("labelStreamedExport");
    EXPECT_FALSE(paused_line->isHidden());
    EXPECT_EQ(paused_line->text(),
        "Not streaming to the spreadsheet: LibreOffice is not running. 3 measurements did not reach the spreadsheet. "
        "\"Copy to Excel\" resumes.");

    // The line speaks of streaming: it goes with it, and comes back while the pause lasts.
    f.control<QCheckBox>("chkAuto")->click();
    EXPECT_TRUE(paused_line->isHidden());
    f.control<QCheckBox>("chkAuto")->click();
    EXPECT_FALSE(paused_line->isHidden());

    // The meter streams besides what it stores: counts are taken from the table.
    f.during_export = nullptr;
    f.meter.add_measurement(taken_at(3));
    f.download();
    EXPECT_GT(f.rows(), 3);
    EXPECT_EQ(f.exported.size(), 1u) << "paused until a copy succeeds";

    MemorySheet sheet;
    ExportsTo exports(sheet);
    f.copies_go_to(exports);
    f.control<QPushButton>("buttonCopy")->click();
    w.wait_for_exports();
    EXPECT_FALSE(sheet.cells.empty());
    EXPECT_TRUE(paused_line->isHidden());

    const int rows_before = f.rows();
    f.meter.add_measurement(taken_at(4));
    f.download();
    ASSERT_EQ(f.exported.size(), static_cast<std::size_t>(1 + f.rows() - rows_before));
    EXPECT_EQ(f.exported.back().front(), f.cell(f.rows() - 1, 0));
    EXPECT_TRUE(f.notices.boxes().empty());
}

// The window never waits on the spreadsheet: while an export hangs, a copy queued behind it keeps
// the busy pointer and the intake goes on taking streamed measurements into the table and the
// backup file.
TEST(Intake, StreamedMeasurementsAreTakenInWhileAnExportHangs)
{
    using namespace std::chrono_literals;
    constexpr int BATCHES_WHILE_HUNG = 4;
    WindowFixture f;
    f.ports.set_measurement_interval(2s);
    guiMain& w = f.start_program();
    f.control<QCheckBox>("chkAuto")->click();
    f.tick();  // the start-streaming request
    MemorySheet sheet;
    ExportsTo exports(sheet);
    f.copies_go_to(exports);
    std::mutex hung;
    std::unique_lock hang(hung);
    f.during_export = [&hung](const RowTexts&) { std::lock_guard wait(hung); };

    f.tick();
    w.insert_data();
    f.control<QPushButton>("buttonCopy")->click();
    for (int k = 0; k < BATCHES_WHILE_HUNG; ++k) {
        f.tick();
        w.insert_data();
        EXPECT_EQ(f.root.cursor().shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(f.rows(), 1 + BATCHES_WHILE_HUNG);
    EXPECT_EQ(row_lines(f), meter_lines(f));
    EXPECT_EQ(backup_measurement_lines(f), row_lines(f));

    hang.unlock();
    w.wait_for_exports();
    EXPECT_EQ(f.exported.size(), static_cast<std::size_t>(1 + BATCHES_WHILE_HUNG));
    EXPECT_FALSE(sheet.cells.empty());
    EXPECT_EQ(f.root.cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(f.notices.boxes().empty());
}

// A hung spreadsheet or a modal box holds the intake up while the meter goes on streaming: the
// measurements wait in the link state until the intake runs again, none put over another.
TEST(Intake, AMinuteOfStreamingWhileTheIntakeIsHeldUpArrivesWhole)
{
    using namespace std::chrono_literals;
    constexpr int SECONDS_HELD = 60;
    WindowFixture f;
    f.ports.set_measurement_interval(1s);
    guiMain& w = f.start_program();
    f.control<QCheckBox>("chkAuto")->click();
    f.tick();  // the start-streaming request
    // Sixty ticks pass without one run of the intake, so everything streamed has to be kept until
    // the single call after the loop takes it in.
    for (int second = 0; second < SECONDS_HELD; ++second)
        f.tick();
    w.insert_data();

    const QStringList streamed = meter_lines(f);
    // Checked first, since two empty lists would be equal too and the comparisons below would
    // prove nothing.
    ASSERT_EQ(streamed.size(), SECONDS_HELD);
    EXPECT_EQ(row_lines(f), streamed);
    EXPECT_EQ(backup_measurement_lines(f), streamed);
    EXPECT_EQ(f.count_line(), "60 Measurements Received");
}

// Qt takes the operator's locale at start; under a decimal comma the numbers must keep their point.
class DecimalCommaLocale {
public:
#ifdef Q_OS_WIN
    static constexpr const char* NAME = "German_Germany.1252";
#else
    static constexpr const char* NAME = "de_DE.UTF-8";
#endif
    DecimalCommaLocale() : previous_(std::setlocale(LC_ALL, nullptr))
    {
        active_ = std::setlocale(LC_ALL, NAME) != nullptr;
    }
    ~DecimalCommaLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    bool active() const { return active_; }

private:
    std::string previous_;
    bool active_ = false;
};

TEST(Intake, TheBackupFileEndsItsLinesAsTheSystemDoes)
{
    WindowFixture f;
    f.meter.add_measurement(taken_at(0));
    f.start_program();
    f.download();

    const QByteArray written = f.backup_bytes();
#ifdef Q_OS_WIN
    const QByteArray line_end = "\r\n";
#else
    const QByteArray line_end = "\n";
#endif
    EXPECT_TRUE(written.endsWith("\n2024-03-01 09:00:00,1.00E+05,15,10," + line_end)) << written.toStdString();
    EXPECT_EQ(written.count('\n'), written.count(line_end));
}

TEST(Intake, NumbersKeepTheirPointUnderADecimalCommaLocale)
{
    WindowFixture f;
    f.meter.add_measurement(taken_at(0, 0, 1.0e5, 15, 3));
    f.start_program();
    const DecimalCommaLocale locale;
    ASSERT_TRUE(locale.active()) << "the locale " << DecimalCommaLocale::NAME
                                 << " is missing: run scripts/install_dependencies.sh";
    f.download();

    ASSERT_EQ(f.rows(), 1);
    EXPECT_EQ(f.cell(0, 1), "1.00E+05");
    EXPECT_EQ(f.cell(0, 3), "0.01");
    const QString written = f.backup_text();
    EXPECT_TRUE(written.endsWith("\n2024-03-01 09:00:00,1.00E+05,15,0.01,\n")) << written.toStdString();
}

}
