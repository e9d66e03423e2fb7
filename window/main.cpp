// Tesmar Connect with a meter on a USB serial adapter.

#include "window/startup.h"
#include "backup/backup_file.h"
#include "packaging/program_layout.h"
#include "link/qt_serial_port.h"
#include "link/trace.h"
#include "link/usb_serial_ports.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

namespace {
const QCommandLineOption VERBOSE(
    "verbose", "Write the trace lines of the link, the upgrade, the export and the window to standard error.");

void add_options(QCommandLineParser& options)
{
    options.setApplicationDescription("Tesmar Connect 2.0: measurements from a KLD-540C resistance meter.");
    options.addHelpOption();
    options.addVersionOption();
    options.addOption(VERBOSE);
}

// --help and --version need no display: on Linux they are answered before the window's
// application starts, which ends the program where there is none. On Windows they show in a
// message box, which takes the window's application.
void answer_help_or_version_without_a_display(int argc, char* argv[])
{
#ifndef Q_OS_WIN
    static const QStringList ANSWERED{QStringLiteral("-h"), QStringLiteral("-?"), QStringLiteral("--help"),
        QStringLiteral("--help-all"), QStringLiteral("-v"), QStringLiteral("--version")};
    if (std::none_of(
            argv + 1, argv + argc, [](const char* word) { return ANSWERED.contains(QString::fromLocal8Bit(word)); }))
        return;
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(TESMAR_VERSION));
    QCommandLineParser options;
    add_options(options);
    process_command_line(options, application);
#else
    (void)argc;
    (void)argv;
#endif
}
}

int main(int argc, char* argv[])
{
    answer_help_or_version_without_a_display(argc, argv);
    QApplication application(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(TESMAR_VERSION));
    // The installed menu entry's name, so a desktop matches the window to its entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(TESMAR_APP_ID));
    QCommandLineParser options;
    add_options(options);
    process_command_line(options, application);
    if (options.isSet(VERBOSE))
        enable_trace();
    trace_program_folders();
    // Only a USB adapter can be the meter's, and listing just those keeps the first tick, which runs
    // before the window shows, short.
    QtSerialPorts ports({}, usb_serial_port_source());
    return run_program(ports, ProgramFolders{.backup = default_backup_folder()});
}
