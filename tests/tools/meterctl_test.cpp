// meterctl run as the operator runs it, against the emulated meter behind a pseudo-terminal.

#include "testbed/firmware_image.h"
#include "testbed/free_local_port.h"
#include "testbed/meterctl_run.h"
#include "testbed/planted_link.h"
#include "backup/backup_lines.h"
#include "emulator/meter_emulator.h"
#include "emulator/pty_meter.h"
#include "emulator/sample_measurements.h"
#include "link/data_point.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

namespace {
// The meter's clock runs as an offset from this frozen host time, so it reads what it was set to.
const QDateTime HOST_TIME(QDate(2024, 3, 9), QTime(14, 5, 30));

// An earlier export in a folder of its own, to check that a failed download leaves it as it was.
class EarlierExport {
public:
    // The members are built before this body runs, so the folder already exists when the file is
    // written. A failure here is recorded with ADD_FAILURE because the ASSERT macros return from
    // the function, which a constructor does not allow; the test goes on, but counts as failed.
    explicit EarlierExport(const QByteArray& bytes) : bytes_(bytes)
    {
        QFile file(path());
        // The checks run left to right: an invalid folder stops the open, and a failed open stops
        // the write. The file closes when the constructor ends, so the bytes are on disk before
        // meterctl is started.
        if (!folder_.isValid() || !file.open(QIODevice::WriteOnly) || file.write(bytes_) != bytes_.size())
            ADD_FAILURE() << "cannot write " << path().toStdString();
    }

    QString path() const { return folder_.filePath(QStringLiteral("measurements.csv")); }

    // The file holds its earlier bytes, and nothing was left beside it.
    void expect_untouched() const
    {
        // ASSERT_TRUE returns from this helper alone, so a file that cannot be opened is reported
        // here and the calling test carries on after the call.
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), bytes_);
        EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files), QStringList{"measurements.csv"});
    }

private:
    // The folder is deleted with this object, so the object must outlive both the run and the
    // check that follows it.
    QTemporaryDir folder_;
    QByteArray bytes_;
};

// GoogleTest builds a new fixture for each test, so modes, faults and stored records set in one
// test do not reach the next. Within one test they persist from run to run, which several tests
// rely on.
class MeterctlTest : public testing::Test {
protected:
    // TEST_F builds its fixture without arguments, hence the default model. A test that needs
    // another model derives a fixture that passes it here.
    explicit MeterctlTest(MeterModel model = MeterModel::kld_540c) : meter(model, [] { return HOST_TIME; }) {}

    // The arguments are taken by value so that the port can be appended: {"clock", "get"} becomes
    // clock get --port followed by the slave path. The default environment is evaluated at each
    // call, so it includes variables that a RunEnvironment has set by then.
    Finished run_on_meter(
        QStringList arguments, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        arguments << QStringLiteral("--port") << pty.slave_path();
        return run_meterctl(arguments, environment);
    }

    // Declared before the pseudo-terminal that is built on it, so the meter is constructed first
    // and destroyed last. Swapping the two would hand PtyMeter a meter that does not exist yet.
    MeterEmulator meter;
    PtyMeter pty{meter};
};

// The whole of standard output is compared, so an added, missing or reordered line fails the test
// as well.
TEST_F(MeterctlTest, identify_prints_model_version_and_support)
{
    const Finished run = run_on_meter({"identify"});
    EXPECT_EQ(run.exit_code, 0) << report_of(run);
    EXPECT_EQ(run.out, "Model: KLD-540C\nVersion: 3.15\nSupport: full (KLD-540C)\n") << report_of(run);
}

class UpgradeOnlyMeterctlTest : public MeterctlTest {
protected:
    UpgradeOnlyMeterctlTest() : MeterctlTest(MeterModel::kld_563c) {}
};

// Both runs meet the same meter. Identifying it succeeds with status 0, because the model is
// recognised; the download ends with status 1 and prints no records.
TEST_F(UpgradeOnlyMeterctlTest, identify_names_the_upgrade_only_meter_and_refuses_its_downloads)
{
    const Finished identified = run_on_meter({"identify"});
    EXPECT_EQ(identified.exit_code, 0) << report_of(identified);
    EXPECT_EQ(identified.out, "Model: KLD-563C\nVersion: 1.2.13\nSupport: upgrade only (KLD-563C)\n")
        << report_of(identified);
    // The notice goes to standard error, which keeps standard output to its three lines. Only its
    // opening is pinned, and nothing may come before it.
    EXPECT_TRUE(
        identified.err.startsWith("Tesmar Connect 2.0: Tesmar Connect can be used to perform firmware upgrades"))
        << report_of(identified);

    const Finished download = run_on_meter({"download"});
    EXPECT_EQ(download.exit_code, 1) << report_of(download);
    EXPECT_TRUE(download.out.isEmpty()) << report_of(download);
}

// An upgrade that did not finish leaves the meter answering from its bootloader; the only way on
// is the upgrade, and every command says so.
TEST_F(MeterctlTest, a_meter_in_its_bootloader_is_named_and_only_the_upgrade_is_offered)
{
    meter.set_mode(MeterMode::bootloader);
    // This text starts with the colon because the port's path goes in front of it; the path
    // belongs to the pseudo-terminal of this test and cannot be written out here.
    const QString in_bootloader = QStringLiteral(
        ": the meter is in its bootloader, where an upgrade that did not finish left it; run 'meterctl upgrade' to "
        "finish the upgrade\n");
    // Only identify has something to print: the bootloader's own model and version, without a
    // Support line. It still ends with status 1 like the others.
    const struct {
        QStringList arguments;
        QString out;
    } cases[] = {
        {{"identify"}, "Model: KLD540CL\nVersion: 1.0\n"},
        {{"download"}, ""},
        {{"clock", "get"}, ""},
        {{"clock", "set"}, ""},
        {{"stream"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Finished run = run_on_meter(c.arguments);
        EXPECT_EQ(run.exit_code, 1) << report_of(run);
        EXPECT_EQ(run.out, c.out) << report_of(run);
        EXPECT_EQ(run.err, "meterctl: " + pty.slave_path() + in_bootloader) << report_of(run);
    }
    // The mode is set once, before the loop, so this also shows that none of the five commands
    // took the meter out of its bootloader.
    EXPECT_EQ(meter.mode(), MeterMode::bootloader);
}

TEST_F(MeterctlTest, download_writes_the_good_records_and_reports_the_corrupted_one)
{
    const auto stored = insulation_test_measurements(5, HOST_TIME.addDays(-1));
    meter.add_measurements(stored);
    // Records are counted from 1 here, as in the message to the operator: number 3 is stored[2].
    meter.update_faults([](MeterFaults& faults) { faults.corrupt_bulk_records = {{3, RecordCorruption::checksum}}; });
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString csv = folder.filePath("measurements.csv");

    const Finished run = run_on_meter({"download", "--csv", csv});

    // A corrupted record does not fail the download. It is named on standard error, the rest are
    // written, and the status stays 0; with --csv the records go to the file and standard output
    // stays empty.
    EXPECT_EQ(run.exit_code, 0) << report_of(run);
    EXPECT_TRUE(run.out.isEmpty()) << report_of(run);
    EXPECT_TRUE(run.err.contains("Error: Data Point(s) 3, are corrupted and will not be displayed")) << report_of(run);
    QFile file(csv);
    // Text mode turns \r\n into \n on reading, so this comparison does not pin the line endings.
    // The decimal comma test reads the raw bytes and does.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    std::string expected;
    // Of the five indexes 0 to 4, only 2 is left out: record 3 when counting from 1. The others
    // keep their order.
    for (const std::size_t k : {0, 1, 3, 4})
        expected += measurement_line(stored[k]) + '\n';
    EXPECT_EQ(file.readAll().toStdString(), expected);
}

// A link another user planted where the measurements are to go is refused, not followed.
TEST_F(MeterctlTest, download_refuses_a_csv_through_another_users_link)
{
    meter.add_measurements(insulation_test_measurements(2, HOST_TIME.addDays(-1)));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString theirs = folder.filePath("theirs.txt");
    {
        // The file lives in a block of its own so that it is closed, and its bytes written out,
        // before the link is planted and meterctl runs.
        QFile file(theirs);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("their file");
    }
    const QString csv = folder.filePath("measurements.csv");
    // GTEST_SKIP leaves the test at once, so without a link owned by another user meterctl is not
    // run and nothing is claimed about the refusal.
    if (!plant_others_link(theirs, csv))
        GTEST_SKIP() << "only root can give a link to another user";

    const Finished run = run_on_meter({"download", "--csv", csv});

    EXPECT_NE(run.exit_code, 0) << report_of(run);
    EXPECT_TRUE(run.err.contains(csv + " is a link that another user made")) << report_of(run);
    QFile file(theirs);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Had the link been followed, the measurements would have gone into this file. Its bytes show
    // that the refusal came before any write.
    EXPECT_EQ(file.readAll(), "their file");
}

// With no office to reach, the download still prints every line, then says why the spreadsheet
// was not written, and exits with status 1.
TEST_F(MeterctlTest, download_to_a_spreadsheet_that_cannot_be_reached_still_prints_the_lines)
{
    const auto stored = insulation_test_measurements(3, HOST_TIME.addDays(-1));
    meter.add_measurements(stored);
    const int port = free_local_port();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The variable is set in a copy of the environment that is handed to this one run, so the test
    // process and later tests keep their own. %1 becomes the port number.
    environment.insert("TESMAR_OFFICE", QStringLiteral("socket,host=127.0.0.1,port=%1;urp").arg(port));

    const Finished run = run_on_meter({"download", "--sheet", "--fill", "horizontal"}, environment);

    EXPECT_EQ(run.exit_code, 1) << report_of(run);
    QString expected;
    for (const Measurement& measurement : stored)
        expected += QString::fromStdString(measurement_line(measurement)) + '\n';
    EXPECT_EQ(run.out, expected) << report_of(run);
    // Only the fixed opening is compared, since the reason after the colon comes from the failed
    // connection.
    EXPECT_TRUE(run.err.startsWith("meterctl: the measurements could not be written to the spreadsheet: "))
        << report_of(run);
}

TEST_F(MeterctlTest, clock_get_prints_the_meter_time_or_fails_on_a_corrupted_reply)
{
    // The date is far from HOST_TIME, so printing the host's time instead would fail. Because the
    // host time is frozen, the seconds still read 09 however long the run takes.
    meter.set_meter_time(QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9)));
    const Finished good = run_on_meter({"clock", "get"});
    EXPECT_EQ(good.exit_code, 0) << report_of(good);
    EXPECT_EQ(good.out, "2031-05-06 07:08:09\n") << report_of(good);

    // The fault is added only after a good reading from the same meter, so the checksum is the one
    // thing that differs between the two runs. No time may be printed from the damaged reply.
    meter.update_faults([](MeterFaults& faults) { faults.clock_bad_checksum = true; });
    const Finished corrupted = run_on_meter({"clock", "get"});
    EXPECT_EQ(corrupted.exit_code, 1) << report_of(corrupted);
    EXPECT_TRUE(corrupted.out.isEmpty()) << report_of(corrupted);
    EXPECT_TRUE(corrupted.err.contains("Error: KLD-540C returned corrupted data.  Try resetting the clock"))
        << report_of(corrupted);
}

// Each device meterctl may meet on the port, and what identify makes of it: the real cause, and
// "switched on" only when nothing answered.
TEST(Meterctl, identify_names_each_device_and_the_cause_of_each_failure)
{
    // One row of the table: the model to emulate, what to do to the meter before it is put on the
    // port, and what the run must give.
    struct Case {
        const char* device;
        MeterModel model;
        std::function<void(MeterEmulator&)> prepare;
        int exit_code;
        QString out;
        QString err_holds;
    };
    // Turns a change of the faults into a prepare step. The change is captured by copy because the
    // step runs later, in the loop, when this parameter no longer exists.
    const auto faults = [](std::function<void(MeterFaults&)> change) {
        return [change](MeterEmulator& meter) { meter.update_faults(change); };
    };
    // Does the same for the identity the meter reports in application mode; both fields are
    // captured by copy for the same reason.
    const auto identity = [](Bytes model, Bytes version) {
        return [=](MeterEmulator& meter) { meter.set_identity(MeterMode::application, {model, version}); };
    };
    const Case cases[] = {
        {"good KLD-540C", MeterModel::kld_540c, [](MeterEmulator&) {}, 0,
            "Model: KLD-540C\nVersion: 3.15\nSupport: full (KLD-540C)\n", ""},
        {"KLD-563C", MeterModel::kld_563c, [](MeterEmulator&) {}, 0,
            "Model: KLD-563C\nVersion: 1.2.13\nSupport: upgrade only (KLD-563C)\n", "upgrade"},
        {"silent", MeterModel::kld_540c, faults([](MeterFaults& f) { f.silent = true; }), 1, "",
            "nothing answered the handshake requests; check that the meter is switched on"},
        {"foreign handshake ID", MeterModel::kld_540c, faults([](MeterFaults& f) { f.handshake_id = 0x42; }), 1, "",
            "the device is not compatible"},
        {"corrupted handshake", MeterModel::kld_540c, faults([](MeterFaults& f) { f.handshake_bad_checksum = true; }),
            1, "", "handshake reply was corrupted"},
        {"empty model fields", MeterModel::kld_540c, identity({}, {}), 1, "", "empty model and version fields"},
        {"model text not UTF-8", MeterModel::kld_540c, identity({'K', 0xFF}, {'1'}), 1, "", "not valid UTF-8"},
        {"port lost mid-reply", MeterModel::kld_540c, faults([](MeterFaults& f) { f.vanish_after_bytes = 2; }), 1, "",
            "read failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        // Each case gets its own meter, since a fault such as silent would otherwise carry over to
        // the next. It is prepared before the pseudo-terminal is opened, so the first request
        // already meets the fault.
        MeterEmulator meter(c.model, [] { return HOST_TIME; });
        c.prepare(meter);
        PtyMeter pty(meter);
        const Finished run = run_meterctl({"identify", "--port", pty.slave_path()});
        EXPECT_EQ(run.exit_code, c.exit_code) << report_of(run);
        EXPECT_EQ(run.out, c.out) << report_of(run);
        EXPECT_TRUE(run.err.contains(c.err_holds)) << report_of(run);
        // The case is picked by its label, so renaming the "silent" row would put it under this
        // check, which its expected message cannot pass.
        if (!QString(c.device).startsWith("silent")) {
            EXPECT_FALSE(run.err.contains("switched on")) << report_of(run);
        }
    }
}

TEST_F(MeterctlTest, identify_shows_control_characters_from_the_meter_escaped)
{
    // The fields hold an escape, a line feed, a bell and a delete character, and also ü, which is
    // printable and must come through unchanged.
    meter.set_identity(MeterMode::application, ModelFields::text("KLD\x1b[2J\n5ü", "3.1\x07\x7f"));
    const Finished run = run_on_meter({"identify", "--verbose"});
    EXPECT_EQ(run.exit_code, 0) << report_of(run);
    // The line feed in the model must show as the two characters \n. Printed raw it would split
    // the Model line, letting a meter forge lines of output.
    EXPECT_EQ(run.out, "Model: KLD\\x1b[2J\\n5ü\nVersion: 3.1\\x07\\x7f\nSupport: full (KLD-540C)\n") << report_of(run);
    // The trace line of the model reply, on standard error with --verbose.
    EXPECT_TRUE(run.err.contains("Model: KLD\\x1b[2J\\n5ü Firmware: 3.1\\x07\\x7f")) << report_of(run);
    const QString output = run.out + run.err;
    // Looks at both streams for control characters. The line feed is let through because it ends
    // meterctl's own lines; a raw one from the model is caught by the exact comparison above.
    EXPECT_TRUE(std::none_of(output.begin(), output.end(), [](QChar character) {
        return character != '\n' && character.category() == QChar::Other_Control;
    })) << report_of(run);
}

TEST_F(MeterctlTest, a_download_that_fails_leaves_the_earlier_file_as_it_was)
{
    // The earlier file must be in place before the run, so that there is something a failing
    // download could overwrite or truncate.
    const EarlierExport earlier("2024-03-08 10:00:00,1.00E+05,15,1,\n");
    meter.update_faults([](MeterFaults& faults) { faults.silent = true; });

    const Finished run = run_on_meter({"download", "--csv", earlier.path()});

    EXPECT_EQ(run.exit_code, 1) << report_of(run);
    earlier.expect_untouched();
}

// A meter that sends without pause keeps the download reading; the time limit ends it, and the
// earlier file survives the stop.
TEST(Meterctl, a_device_that_keeps_sending_is_stopped_at_the_time_limit)
{
    MeterEmulator meter(MeterModel::kld_540c, [] { return HOST_TIME; });
    meter.add_measurements(insulation_test_measurements(3, HOST_TIME.addDays(-1)));
    // About 40 s of bytes at 9600 baud after each reply.
    meter.update_faults([](MeterFaults& faults) { faults.stray_bytes_after = 40'000; });
    // Pacing makes the bytes arrive at the speed of a serial line. At ten bits to a byte, 40,000
    // bytes take 40,000 x 10 / 9600, about 42 s, so the 3 s limit strikes while they are still
    // coming.
    PtyMeter pty(meter, PtyMeterOptions{.paced = true});
    const EarlierExport earlier("earlier export\n");

    const Finished run
        = run_meterctl({"download", "--timeout", "3", "--csv", earlier.path(), "--port", pty.slave_path()});

    EXPECT_EQ(run.exit_code, 1) << report_of(run);
    EXPECT_TRUE(run.err.contains("meterctl: download did not finish within 3 s")) << report_of(run);
    earlier.expect_untouched();
}

// The stream has no end of its own: its limit bounds each step, so it outlives the limit.
TEST(Meterctl, stream_runs_past_its_step_limit)
{
    MeterEmulator meter(MeterModel::kld_540c, [] { return HOST_TIME; });
    PtyMeter pty(meter, PtyMeterOptions{.measurement_interval = std::chrono::milliseconds(1000)});
    QProcess process;
    // Started directly and not through run_meterctl, because the test has to look at the process
    // while it is still running and end it itself.
    process.start(QStringLiteral(METERCTL_PATH), {"stream", "--timeout", "4", "--port", pty.slave_path()});
    ASSERT_TRUE(process.waitForStarted());

    // waitForFinished gives false when the time runs out with the process still alive, which is
    // the wanted result here: 10 s is well past the 4 s limit.
    EXPECT_FALSE(process.waitForFinished(10'000)) << process.readAllStandardError().toStdString();
    process.kill();
    // Waits for the killed process to end, so that what it printed has been collected before the
    // lines are counted.
    process.waitForFinished();
    // At one measurement a second, 10 s leave room for about ten lines; asking for four allows for
    // a slow start.
    EXPECT_GE(process.readAllStandardOutput().count('\n'), 4);
}

TEST(Meterctl, without_a_meter_port_it_fails_with_status_1)
{
    const Finished missing = run_meterctl({"identify", "--port", "/dev/no-such-meter-port"});
    EXPECT_EQ(missing.exit_code, 1) << report_of(missing);
    EXPECT_TRUE(missing.err.contains("/dev/no-such-meter-port")) << report_of(missing);

    // Without --port meterctl looks for an adapter itself, and on a machine with one plugged in it
    // would find it. The missing-port check stands before this loop so that it runs on such
    // machines too.
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts())
        if (port.vendorIdentifier() == 0x0403 && port.productIdentifier() == 0x6015)
            GTEST_SKIP() << "a meter adapter is plugged into this machine";
    const Finished no_adapter = run_meterctl({"identify"});
    EXPECT_EQ(no_adapter.exit_code, 1) << report_of(no_adapter);
    EXPECT_TRUE(no_adapter.err.contains("no meter adapter found")) << report_of(no_adapter);
}

// No port is given in these runs and no meter is emulated: the arguments are refused on their own.
// Status 2 sets these errors apart from status 1, which a command that failed at its work returns.
TEST(Meterctl, a_usage_error_exits_with_status_2_says_what_is_wrong_and_points_to_the_help)
{
    struct Case {
        QStringList arguments;
        QString err_holds;
    };
    // One row for each kind of mistake: a wrong word after a command, an unknown option, and an
    // option without its value.
    const Case cases[] = {
        {{"clock", "now"}, "clock takes get or set"},
        {{"identify", "--fast"}, "Unknown option 'fast'"},
        {{"upgrade", "--image"}, "Missing value after '--image'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Finished run = run_meterctl(c.arguments);
        EXPECT_EQ(run.exit_code, 2) << report_of(run);
        EXPECT_TRUE(run.err.contains(c.err_holds)) << report_of(run);
        EXPECT_TRUE(run.err.contains("--help")) << report_of(run);
    }

    // Help that was asked for is a success: status 0, with the text on standard output.
    const Finished help = run_meterctl({"--help"});
    EXPECT_EQ(help.exit_code, 0) << report_of(help);
    EXPECT_TRUE(help.out.contains("Exit status")) << report_of(help);
    EXPECT_TRUE(help.out.contains("upgrade [--image FILE]")) << report_of(help);
}

// The environment of the runs started while it lives; restored afterwards.
class RunEnvironment {
public:
    // Each old value is saved before it is replaced. The change is made to this process, and runs
    // started afterwards inherit it. List a name only once: a second entry would save the first
    // override as the value to restore.
    RunEnvironment(std::initializer_list<std::pair<const char*, QByteArray>> variables)
    {
        for (const auto& [name, value] : variables) {
            saved_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            qputenv(name, value);
        }
    }
    ~RunEnvironment()
    {
        for (const Saved& saved : saved_) {
            // qgetenv returns an empty array both for an unset variable and for one set to
            // nothing, so was_set decides whether to put the value back or remove the variable.
            if (saved.was_set)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }

private:
    struct Saved {
        // Only the pointer is kept, so the name must outlive this object; string literals do.
        const char* name;
        QByteArray value;
        bool was_set;
    };
    std::vector<Saved> saved_;
};

TEST_F(MeterctlTest, numbers_keep_their_point_under_a_decimal_comma_locale)
{
    const auto stored = insulation_test_measurements(3, HOST_TIME.addDays(-1));
    meter.add_measurements(stored);
    std::string expected;
    for (const Measurement& measurement : stored)
        expected += measurement_line(measurement) + '\n';
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString csv = folder.filePath("measurements.csv");
    // Lives to the end of the test, so both downloads run under the German locale, where 1.5 is
    // written 1,5. A comma there would also add a column to the comma-separated lines.
    const RunEnvironment german{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "de_DE.UTF-8"}};

    const Finished printed = run_on_meter({"download"});
    EXPECT_EQ(printed.exit_code, 0) << report_of(printed);
    EXPECT_EQ(printed.out.toStdString(), expected) << report_of(printed);
    const Finished exported = run_on_meter({"download", "--csv", csv});
    EXPECT_EQ(exported.exit_code, 0) << report_of(exported);
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), expected);
}

// A made-up image of `size` bytes in a folder of its own.
class MadeUpImage {
public:
    // The folder and the bytes are both ready before the body writes the file. The file goes with
    // the object, so keep the object until the upgrade has ended.
    explicit MadeUpImage(std::size_t size) : bytes_(made_up_image(size)) { write_image_file(path(), bytes_); }

    QString path() const { return folder_.filePath(QStringLiteral("made-up.bin")); }
    // The reference is valid only while this object lives; copy the bytes before changing them.
    const Bytes& bytes() const { return bytes_; }

private:
    QTemporaryDir folder_;
    Bytes bytes_;
};

// Both meters can be upgraded, the KLD-563C too although meterctl serves it for nothing else.
TEST(Meterctl, upgrade_sends_the_image_and_prints_what_the_restarted_meter_reports)
{
    struct Case {
        MeterModel model;
        QString out;
    };
    const Case cases[] = {
        {MeterModel::kld_540c, "KLD-540C 3.15\n"},
        {MeterModel::kld_563c, "KLD-563C 1.2.13\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out.toStdString());
        MeterEmulator meter(c.model, [] { return HOST_TIME; });
        PtyMeter pty(meter);
        const MadeUpImage image(8192);

        // --yes is needed because standard input is no terminal in these runs, and the upgrade
        // would otherwise refuse.
        const Finished run = run_meterctl({"upgrade", "--yes", "--image", image.path(), "--port", pty.slave_path()});

        EXPECT_EQ(run.exit_code, 0) << report_of(run);
        EXPECT_EQ(run.out, c.out) << report_of(run);
        // An image of whole blocks is followed by one block of zero words.
        Bytes expected = image.bytes();
        // The 8192 bytes are 256 blocks of 32, so the meter must receive 8224 bytes, the last 32
        // of them zero. resize keeps the image and fills only the added part.
        expected.resize(expected.size() + 32, 0);
        EXPECT_EQ(meter.received_image(), expected);
        EXPECT_EQ(meter.mode(), MeterMode::application);
        // Standard error is no terminal here: a line at each new tens, ending at 100.
        const QStringList lines = run.err.split('\n', Qt::SkipEmptyParts).filter(QStringLiteral("upgrade: "));
        // Stops the case here if no progress was printed, since back() may not be called on an
        // empty list.
        ASSERT_FALSE(lines.isEmpty()) << report_of(run);
        EXPECT_EQ(lines.back(), "upgrade: 100%") << report_of(run);
    }
}

// An image that cannot be sent ends the upgrade before the meter is commanded into its
// bootloader: the operator learns what is wrong with which file, and the meter is untouched.
TEST(Meterctl, upgrade_with_an_unusable_image_names_it_and_leaves_the_meter_untouched)
{
    struct Case {
        const char* image;
        std::size_t size;
        bool exists;
    };
    // 8190 is 2047 units of 4 bytes with 2 bytes left over. The missing file is first made and
    // then removed, so that its path lies in a folder that exists.
    const Case cases[] = {
        {"not a whole number of 4-byte units", 8190, true},
        {"empty", 0, true},
        {"missing", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        MeterEmulator meter(MeterModel::kld_540c, [] { return HOST_TIME; });
        PtyMeter pty(meter);
        const MadeUpImage image(c.size);
        if (!c.exists)
            QFile::remove(image.path());

        const Finished run = run_meterctl({"upgrade", "--yes", "--image", image.path(), "--port", pty.slave_path()});

        EXPECT_EQ(run.exit_code, 1) << report_of(run);
        EXPECT_TRUE(run.out.isEmpty()) << report_of(run);
        EXPECT_TRUE(run.err.contains(image.path())) << report_of(run);
        // On its own line, in meterctl's words.
        EXPECT_TRUE(run.err.contains("\n  Nothing was sent to the meter: put the right image in place and run meterctl "
                                     "upgrade again."))
            << report_of(run);
        // The mode, the display and the received bytes are checked apart, as an upgrade that had
        // begun could have changed one and not yet the others.
        EXPECT_EQ(meter.mode(), MeterMode::application);
        EXPECT_EQ(meter.display_text(), "");
        EXPECT_TRUE(meter.received_image().empty());
    }
}

TEST_F(MeterctlTest, upgrade_the_meter_did_not_acknowledge_fails_with_the_counts)
{
    // Each missing acknowledgement costs the 3 s read time-out: a small image keeps them few.
    const MadeUpImage image(64);
    meter.update_faults([](MeterFaults& faults) { faults.acknowledge_none_of_every = 2; });

    const Finished run = run_on_meter({"upgrade", "--yes", "--image", image.path()});

    EXPECT_EQ(run.exit_code, 1) << report_of(run);
    EXPECT_TRUE(run.out.isEmpty()) << report_of(run);
    const QRegularExpression counts(
        QStringLiteral("did not acknowledge ([0-9]+) image blocks and ([0-9]+) bootloader commands"));
    const QRegularExpressionMatch match = counts.match(run.err);
    // The counts are read only after a match, as the captures of a failed match are empty and
    // would turn into 0.
    ASSERT_TRUE(match.hasMatch()) << report_of(run);
    // Lower bounds, not exact counts: the test pins that both kinds of loss are counted and
    // reported apart.
    EXPECT_GE(match.captured(1).toInt(), 2) << report_of(run);
    EXPECT_GE(match.captured(2).toInt(), 1) << report_of(run);
}
}

// The upgrade erases the meter's firmware: it asks first, and with no terminal to ask on (as
// here, where standard input is a pipe) it refuses without --yes before it opens the port.
TEST_F(MeterctlTest, upgrade_without_yes_and_without_a_terminal_refuses_and_leaves_the_meter_alone)
{
    // 1024 bytes are a usable size and the port is a working one, so neither can be the cause of
    // the refusal.
    const MadeUpImage image(1024);

    const Finished run = run_on_meter({"upgrade", "--image", image.path()});

    // The status is 2, as for a usage error, because the command line lacks --yes; an upgrade that
    // starts and fails gives 1.
    EXPECT_EQ(run.exit_code, 2) << report_of(run);
    EXPECT_TRUE(run.out.isEmpty()) << report_of(run);
    EXPECT_TRUE(run.err.contains("standard input is no terminal to answer on: run it on a terminal, or give --yes"))
        << report_of(run);
    EXPECT_EQ(meter.mode(), MeterMode::application);
    EXPECT_TRUE(meter.received_image().empty());
}
