// Tesmar Connect against the emulated meter behind a pseudo-terminal, so the real serial code
// runs: a KLD-540C holding about a hundred measurements of an insulation test, taking a new one
// every few seconds while "Auto Connect" is ticked, with a working clock, and a firmware image of
// its own so that Help > Firmware Upgrade upgrades it.

#include "demo/demo_operator.h"
#include "demo/made_up_firmware.h"
#include "window/gui_main.h"
#include "window/startup.h"
#include "emulator/meter_emulator.h"
#include "emulator/pty_meter.h"
#include "emulator/sample_measurements.h"
#include "link/qt_serial_port.h"
#include "link/trace.h"

#include <sys/stat.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr std::size_t STORED_MEASUREMENTS = 100;
constexpr std::chrono::milliseconds MEASUREMENT_INTERVAL{4000};
// Its fake measurements stay out of the operator's real backup folder, and its made-up image out
// of the real image folder: both go into a folder of this user's own in the temporary folder,
// which only this user can enter, so that no other user of the machine can put a link where they
// are written. One folder for every run: the demo ends by killing itself, so a folder of each
// run's own would stay behind every time.
QString demo_backup_folder(const QString& own) { return QDir(own).filePath("Tesmar/KLD-540C"); }
QString demo_firmware_folder(const QString& own) { return QDir(own).filePath("firmware"); }

// The user's demo folder, made private if missing; an error when what stands there is not a
// folder of this user's that only this user can enter (another user may have put it there).
QString private_demo_folder()
{
    const QString path = QDir::temp().filePath(QStringLiteral("tesmar-connect-demo-%1").arg(::getuid()));
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot make " + path.toStdString() + ": " + std::strerror(errno));
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid()
        || (status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw std::runtime_error(path.toStdString()
            + " is not a folder of yours that only you can enter: another user may have put it there. Remove it, "
              "then start the demo again.");
    return path;
}

// When the image cannot be written the demo goes on: the upgrade then tells what is missing.
void write_demo_firmware(const MadeUpFirmware& firmware, const QString& folder)
{
    try {
        std::cout << "firmware-image " + write_made_up_firmware(firmware, folder).toStdString() << std::endl;
    } catch (const std::runtime_error& error) {
        std::cerr << "The demo's firmware image: " << error.what() << '\n';
    }
}

}

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription("Tesmar Connect 2.0 with an emulated KLD-540C on a pseudo-terminal.");
    options.addHelpOption();
    const QCommandLineOption backup_folder(
        "backup-folder", "Folder for the backup file (default: in the folder of the demo's own).", "folder");
    const QCommandLineOption steps("do",
        "A scripted operator step, in order: \"press TEXT\", \"choose TEXT\", \"wait-rows N\", \"close-window\".",
        "step");
    const QCommandLineOption verbose(
        "verbose", "Write the trace lines of the link, the upgrade, the export and the window to standard error.");
    options.addOptions({backup_folder, steps, verbose});
    process_command_line(options, application);
    if (options.isSet(verbose))
        enable_trace();

    QString own;
    try {
        own = private_demo_folder();
    } catch (const std::runtime_error& error) {
        std::cerr << "The demo's folder: " << error.what() << '\n';
        program_icon_file().remove();
        return EXIT_FAILURE;
    }
    std::cout << "demo-folder " + own.toStdString() << std::endl;

    MeterEmulator meter(MeterModel::kld_540c, [] { return QDateTime::currentDateTime(); });
    const QDateTime now = QDateTime::currentDateTime();
    meter.add_measurements(
        insulation_test_measurements(STORED_MEASUREMENTS, now.addSecs(-60 * static_cast<qint64>(STORED_MEASUREMENTS))));
    const MadeUpFirmware firmware = made_up_firmware(meter);
    meter.set_newer_firmware(firmware.image, firmware.version);
    PtyMeterOptions line_options;
    line_options.paced = true;
    line_options.measurement_interval = MEASUREMENT_INTERVAL;
    PtyMeter line(meter, line_options);
    QtSerialPorts ports({line.port_info()});
    std::cout << "Emulated KLD-540C on " + line.slave_path().toStdString()
            + " (the demo holds it, so meterctl cannot open it: start tesmar-emulated-meter for meterctl)"
              << std::endl;
    write_demo_firmware(firmware, demo_firmware_folder(own));

    const ProgramFolders folders{
        .backup = options.isSet(backup_folder) ? options.value(backup_folder) : demo_backup_folder(own),
        .firmware = demo_firmware_folder(own)};
    return run_program(ports, folders, [&](guiMain& window) {
        std::cout << "icon-file " + guiMain::iconfile.path().toStdString() << std::endl;
        std::cout << "backup-file " + window.backup_file().name().toStdString() << std::endl;
        if (options.isSet(steps))
            new DemoOperator(window, options.values(steps));
    });
}
