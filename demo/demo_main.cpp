// Tesmar Connect against the emulated meter behind a pseudo-terminal, so the real serial code
// runs: a KLD-540C holding about a hundred measurements of an insulation test, taking a new one
// every few seconds while "Auto Connect" is ticked, with a working clock, and a firmware image of
// its own so that Help > Firmware Upgrade upgrades it.

#include "demo/demo_operator.h"
#include "window/gui_main.h"
#include "emulator/meter_emulator.h"
#include "emulator/pty_meter.h"
#include "link/qt_serial_port.h"
#include "emulator/sample_measurements.h"
#include "window/startup.h"
#include "link/trace.h"
#include "testbed/firmware_image.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QSaveFile>

#include <chrono>
#include <cstddef>
#include <iostream>

namespace {

constexpr std::size_t STORED_MEASUREMENTS = 100;
constexpr std::chrono::milliseconds MEASUREMENT_INTERVAL{4000};
// Its fake measurements stay out of the operator's real backup folder.
QString demo_backup_folder() { return QDir::temp().filePath("tesmar-connect-demo/Tesmar/KLD-540C"); }
// No real image is shipped; the emulated meter takes a made-up one of a real image's size, the
// same bytes every time. It lies in a folder of its own, never among real images.
QString demo_firmware_folder() { return QDir::temp().filePath("tesmar-connect-demo/firmware"); }
const QString DEMO_IMAGE_NAME = QStringLiteral("KLD540C_3.16.bin");
constexpr std::size_t DEMO_IMAGE_SIZE = 107464;

// Writes the image whole or not at all, so a second demo started meanwhile never reads half of
// it. When it cannot be written the demo goes on: the upgrade then tells what is missing.
QString write_demo_firmware_folder()
{
    const QString folder = demo_firmware_folder();
    const QString path = QDir(folder).filePath(DEMO_IMAGE_NAME);
    const Bytes image = made_up_image(DEMO_IMAGE_SIZE);
    const auto size = static_cast<qint64>(image.size());
    QSaveFile file(path);
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char*>(image.data()), size) != size || !file.commit())
        std::cerr << "Cannot write the demo's firmware image " << path.toStdString() << ": "
                  << file.errorString().toStdString() << '\n';
    else
        std::cout << "firmware-image " + path.toStdString() << std::endl;
    return folder;
}

}

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription("Tesmar Connect 2.0 with an emulated KLD-540C on a pseudo-terminal.");
    options.addHelpOption();
    const QCommandLineOption backup_folder(
        "backup-folder", "Folder for the backup file.", "folder", demo_backup_folder());
    const QCommandLineOption steps("do",
        "A scripted operator step, in order: \"press TEXT\", \"choose TEXT\", \"wait-rows N\", \"close-window\".",
        "step");
    const QCommandLineOption verbose(
        "verbose", "Write the trace lines of the link, the upgrade, the export and the window to standard error.");
    options.addOptions({backup_folder, steps, verbose});
    options.process(application);
    if (options.isSet(verbose))
        enable_trace();

    MeterEmulator meter(MeterModel::kld_540c, [] { return QDateTime::currentDateTime(); });
    const QDateTime now = QDateTime::currentDateTime();
    meter.add_measurements(
        insulation_test_measurements(STORED_MEASUREMENTS, now.addSecs(-60 * static_cast<qint64>(STORED_MEASUREMENTS))));
    PtyMeter line(meter, PtyMeterOptions{true, MEASUREMENT_INTERVAL});
    QtSerialPorts ports({line.port_info()});
    std::cout << "Emulated KLD-540C on " + line.slave_path().toStdString() << std::endl;

    const ProgramFolders folders{.backup = options.value(backup_folder), .firmware = write_demo_firmware_folder()};
    return run_program(ports, folders, [&](guiMain& window) {
        std::cout << "icon-file " + guiMain::iconfile.path().toStdString() << std::endl;
        std::cout << "backup-file " + window.backup_file().name().toStdString() << std::endl;
        if (options.isSet(steps))
            new DemoOperator(window, options.values(steps));
    });
}
