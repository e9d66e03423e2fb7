// meterctl interrupted in the middle of an upgrade says what the meter is left in, and what it
// says holds: running the upgrade again finishes it.

#include "testbed/firmware_image.h"
#include "testbed/meterctl_run.h"
#include "emulator/meter_emulator.h"
#include "emulator/pty_meter.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>

namespace {

// Reads standard error until the first progress line of the transfer; returns all it read.
QString standard_error_into_the_transfer(QProcess& process)
{
    static const QRegularExpression progress_line(QStringLiteral(R"(upgrade: (\d+)%)"));
    QString seen;
    const QDeadlineTimer give_up(std::chrono::minutes(1));
    while (!seen.contains(progress_line) && !give_up.hasExpired() && process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
        seen += QString::fromLocal8Bit(process.readAllStandardError());
    }
    return seen;
}

TEST(MeterctlInterrupt, in_the_transfer_names_the_bootloader_and_a_second_upgrade_finishes)
{
    MeterEmulator meter(MeterModel::kld_540c, [] { return QDateTime::currentDateTime(); });
    // Paced, so the transfer lasts seconds and the interrupt lands in it.
    PtyMeterOptions paced;
    paced.paced = true;
    PtyMeter pty(meter, paced);
    QTemporaryDir folder;
    const QString image = folder.filePath("made-up.bin");
    write_image_file(image, made_up_image(4096));

    QProcess upgrade;
    upgrade.start(QStringLiteral(METERCTL_PATH), {"upgrade", "--yes", "--image", image, "--port", pty.slave_path()});
    ASSERT_TRUE(upgrade.waitForStarted());
    const QString before = standard_error_into_the_transfer(upgrade);
    const QRegularExpressionMatch progress = QRegularExpression(R"(upgrade: (\d+)%)").match(before);
    ASSERT_TRUE(progress.hasMatch()) << before.toStdString();
    // Between the erase and the end of the transfer.
    ASSERT_GE(progress.captured(1).toInt(), 3) << before.toStdString();
    ASSERT_LE(progress.captured(1).toInt(), 97) << before.toStdString();
    kill(static_cast<pid_t>(upgrade.processId()), SIGINT);
    ASSERT_TRUE(upgrade.waitForFinished(60'000));
    const QString after = before + QString::fromLocal8Bit(upgrade.readAllStandardError());

    EXPECT_EQ(upgrade.exitStatus(), QProcess::NormalExit) << after.toStdString();
    EXPECT_EQ(upgrade.exitCode(), 1) << after.toStdString();
    EXPECT_TRUE(after.contains("meterctl: interrupted: the meter is in its bootloader")) << after.toStdString();
    EXPECT_TRUE(after.contains("running meterctl upgrade again finishes the upgrade")) << after.toStdString();
    EXPECT_EQ(meter.mode(), MeterMode::bootloader);

    // With the link's trace, so that a failure shows the bytes the meter answered with.
    const Finished again
        = run_meterctl({"upgrade", "--yes", "--verbose", "--image", image, "--port", pty.slave_path()});
    EXPECT_EQ(again.exit_code, 0) << report_of(again);
    EXPECT_EQ(meter.mode(), MeterMode::application);
}

}
