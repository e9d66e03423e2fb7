// Tesmar Connect with a meter on a USB serial adapter.

#include "window/backup_file.h"
#include "link/qt_serial_port.h"
#include "link/trace.h"
#include "link/usb_serial_ports.h"
#include "packaging/program_layout.h"
#include "window/startup.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(TESMAR_VERSION));
    // The installed menu entry's name, so a desktop matches the window to its entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(TESMAR_APP_ID));
    QCommandLineParser options;
    options.setApplicationDescription("Tesmar Connect 2.0: measurements from a KLD-540C resistance meter.");
    options.addHelpOption();
    options.addVersionOption();
    const QCommandLineOption verbose(
        "verbose", "Write the trace lines of the link, the upgrade, the export and the window to standard error.");
    options.addOption(verbose);
    process_command_line(options, application);
    if (options.isSet(verbose))
        enable_trace();
    trace_program_folders();
    // Only a USB adapter can be the meter's, and listing just those keeps the first tick, which runs
    // before the window shows, short.
    QtSerialPorts ports({}, usb_serial_port_source());
    return run_program(ports, ProgramFolders{.backup = default_backup_folder()});
}
