// tesmar-emulated-meter run as someone trying meterctl without a meter runs it: its path read from
// its first line, then meterctl over that pseudo-terminal.

#include "testbed/child_process.h"
#include "testbed/meterctl_run.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

namespace {
const QString CLOCK_TEXT = QStringLiteral("2024-03-09 14:05:30");
const QString TIME_FORMAT = QStringLiteral("yyyy-MM-dd HH:mm:ss");

class EmulatedMeter {
public:
    explicit EmulatedMeter(const std::vector<std::string>& arguments)
        : process_(EMULATED_METER_PATH, with_firmware_folder(arguments))
    {
        if (const std::optional<std::string> first = process_.line_after(""))
            port_ = QString::fromStdString(*first);
    }

    QString port() const { return port_; }
    QString image(const QString& name) const { return QDir(firmware_.path()).filePath(name); }

    Finished meterctl(QStringList arguments) const
    {
        arguments << QStringLiteral("--port") << port_;
        return run_meterctl(arguments);
    }

    // Sends the signal and reads the exit status.
    int end_with(int signal)
    {
        kill(process_.pid(), signal);
        return process_.wait_status();
    }

private:
    std::vector<std::string> with_firmware_folder(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.end(), {"--firmware-folder", firmware_.path().toStdString()});
        return arguments;
    }

    QTemporaryDir firmware_;
    ChildProcess process_;
    QString port_;
};

bool exited_cleanly(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// The meter's clock runs on from where it was set while the test talks to it. It keeps whole
// seconds, and its offset from this computer's time too, so it may read up to 2 s early.
void expect_clock_near(const Finished& run, const QDateTime& from)
{
    ASSERT_EQ(run.exit_code, 0) << report_of(run);
    const QDateTime read = QDateTime::fromString(run.out.trimmed(), TIME_FORMAT);
    ASSERT_TRUE(read.isValid()) << report_of(run);
    EXPECT_GE(read, from.addSecs(-2)) << report_of(run);
    EXPECT_LE(read, from.addSecs(120)) << report_of(run);
}

TEST(EmulatedMeter, serves_identify_download_and_the_clock_until_terminated)
{
    EmulatedMeter meter({"--measurements", "7", "--clock", CLOCK_TEXT.toStdString(), "--unpaced"});
    ASSERT_TRUE(meter.port().startsWith("/dev/")) << meter.port().toStdString();

    const Finished identified = meter.meterctl({"identify"});
    EXPECT_EQ(identified.exit_code, 0) << report_of(identified);
    EXPECT_EQ(identified.out, "Model: KLD-540C\nVersion: 3.15\nSupport: full (KLD-540C)\n") << report_of(identified);

    // The stored measurements are a minute apart, the last a minute before the meter's time.
    const Finished downloaded = meter.meterctl({"download"});
    EXPECT_EQ(downloaded.exit_code, 0) << report_of(downloaded);
    const QStringList lines = downloaded.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 7) << report_of(downloaded);
    EXPECT_TRUE(lines.front().startsWith("2024-03-09 13:58:30,")) << report_of(downloaded);
    EXPECT_TRUE(lines.back().startsWith("2024-03-09 14:04:30,")) << report_of(downloaded);

    expect_clock_near(meter.meterctl({"clock", "get"}), QDateTime::fromString(CLOCK_TEXT, TIME_FORMAT));
    const QDateTime set_at = QDateTime::currentDateTime().addSecs(-1);
    const Finished set = meter.meterctl({"clock", "set"});
    expect_clock_near(set, set_at);
    expect_clock_near(meter.meterctl({"clock", "get"}), set_at);

    EXPECT_TRUE(exited_cleanly(meter.end_with(SIGTERM)));
}

TEST(EmulatedMeter, takes_its_clock_as_a_date_and_time_or_an_offset_from_this_computer)
{
    struct Case {
        std::string clock;
        qint64 offset_seconds;  // from this computer's time; for a date and time, unused
    };
    const Case cases[] = {{"2024-03-09T14:05:30", 0}, {"+2h", 2 * 3600}, {"-90s", -90}, {"-1d", -24 * 3600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        const QDateTime started = QDateTime::currentDateTime();
        EmulatedMeter meter({"--clock", c.clock, "--unpaced"});
        const QDateTime expected = c.clock.front() == '2' ? QDateTime::fromString(CLOCK_TEXT, TIME_FORMAT)
                                                          : started.addSecs(c.offset_seconds);
        expect_clock_near(meter.meterctl({"clock", "get"}), expected);
    }
}

TEST(EmulatedMeter, ends_cleanly_on_each_ending_signal)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        EmulatedMeter meter({"--unpaced"});
        ASSERT_TRUE(meter.port().startsWith("/dev/"));
        EXPECT_TRUE(exited_cleanly(meter.end_with(signal)));
    }
}

// Its made-up image carries a newer version than the meter's, so the upgrade shows the change;
// a meter started in its bootloader is recovered by the upgrade as a real one is.
TEST(EmulatedMeter, an_upgrade_with_its_image_shows_the_newer_version)
{
    struct Case {
        std::vector<std::string> arguments;
        QString image;
        QString upgraded;
        QString identified;
    };
    const Case cases[] = {
        {{"--unpaced"}, "KLD540C_3.16.bin", "KLD-540C 3.16\n", "Model: KLD-540C\nVersion: 3.16\n"},
        {{"--model", "563c", "--bootloader", "--unpaced"}, "KLD563C_1.2.14.bin", "KLD-563C 1.2.14\n",
            "Model: KLD-563C\nVersion: 1.2.14\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image.toStdString());
        EmulatedMeter meter(c.arguments);

        const Finished upgraded = meter.meterctl({"upgrade", "--yes", "--image", meter.image(c.image)});
        EXPECT_EQ(upgraded.exit_code, 0) << report_of(upgraded);
        EXPECT_EQ(upgraded.out, c.upgraded) << report_of(upgraded);
        const Finished identified = meter.meterctl({"identify"});
        EXPECT_TRUE(identified.out.startsWith(c.identified)) << report_of(identified);
    }
}

TEST(EmulatedMeter, streams_at_the_interval_it_was_given)
{
    EmulatedMeter meter({"--interval", "0.1", "--unpaced"});
    QProcess stream;
    stream.start(QStringLiteral(METERCTL_PATH), {"stream", "--port", meter.port()});
    // At the default interval of 4 s five measurements would take 20 s.
    QByteArray out;
    while (out.count('\n') < 5 && stream.waitForReadyRead(15'000))
        out += stream.readAllStandardOutput();
    stream.kill();
    stream.waitForFinished();
    EXPECT_GE(out.count('\n'), 5) << out.toStdString() << stream.readAllStandardError().toStdString();
}

TEST(EmulatedMeter, a_bad_option_value_exits_with_status_2_and_says_what_is_wrong)
{
    struct Case {
        QStringList arguments;
        QString message;
    };
    const Case cases[] = {
        {{"--model", "540"}, "--model takes 540c or 563c, not '540'"},
        {{"--measurements", "-1"}, "--measurements takes a whole number from 0 to 10000, not '-1'"},
        {{"--measurements", "10001"}, "not '10001'"},
        {{"--interval", "0"}, "--interval takes a number of seconds above 0"},
        {{"--interval", "soon"}, "not 'soon'"},
        {{"--clock", "yesterday"}, "--clock takes a date and time from 2000 to 2099"},
        {{"--clock", "1999-12-31 23:59:59"}, "not '1999-12-31 23:59:59'"},
        {{"--clock", "+2y"}, "not '+2y'"},
        {{"--model", "540c", "--model", "563c"}, "--model given twice"},
        {{"--frobnicate"}, "Unknown option 'frobnicate'"},
        {{"serve"}, "unexpected argument 'serve'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess process;
        process.start(QStringLiteral(EMULATED_METER_PATH), c.arguments);
        ASSERT_TRUE(process.waitForFinished(30'000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 2);
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
        EXPECT_TRUE(err.contains("--help")) << err.toStdString();
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    }
}

}
