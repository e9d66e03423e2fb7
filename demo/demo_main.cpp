// Tesmar Connect against the emulated meter behind a pseudo-terminal, so the real serial code
// runs: a KLD-540C holding about a hundred measurements of an insulation test, taking a new one
// every few seconds while "Auto Connect" is ticked, with a working clock.

#include "demo/demo_operator.h"
#include "window/gui_main.h"
#include "emulator/meter_emulator.h"
#include "emulator/pty_meter.h"
#include "link/qt_serial_port.h"
#include "emulator/sample_measurements.h"
#include "window/startup.h"
#include "link/trace.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

#include <chrono>

namespace {

constexpr std::size_t STORED_MEASUREMENTS = 100;
constexpr std::chrono::milliseconds MEASUREMENT_INTERVAL{4000};
// Its fake measurements stay out of the operator's real backup folder.
QString demo_backup_folder() { return QDir::temp().filePath("tesmar-connect-demo/Tesmar/KLD-540C"); }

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
    options.addOptions({backup_folder, steps});
    options.process(application);

    MeterEmulator meter(MeterModel::kld_540c, [] { return QDateTime::currentDateTime(); });
    const QDateTime now = QDateTime::currentDateTime();
    meter.add_measurements(
        insulation_test_measurements(STORED_MEASUREMENTS, now.addSecs(-60 * static_cast<qint64>(STORED_MEASUREMENTS))));
    PtyMeter line(meter, PtyMeterOptions{true, MEASUREMENT_INTERVAL});
    QtSerialPorts ports({line.port_info()});
    trace_line("Emulated KLD-540C on " + line.slave_path().toStdString());

    return run_program(ports, options.value(backup_folder), [&](guiMain& window) {
        trace_line("icon-file " + guiMain::iconfile.path().toStdString());
        trace_line("backup-file " + window.backup_file().name().toStdString());
        if (options.isSet(steps))
            new DemoOperator(window, options.values(steps));
    });
}
