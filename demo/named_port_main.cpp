// Tesmar Connect with the meter's kind of adapter taken to be on the ports named on its command line, for
// trying the program where the system cannot tell a port's USB IDs: Wine lists its COM ports
// without them, so the emulated meter on a pseudo-terminal linked as COM5 is reached this way.
// Everything else is the program's own: its backup folder, its firmware folder, its ending.

#include "window/gui_main.h"
#include "window/startup.h"
#include "backup/backup_file.h"
#include "link/qt_serial_port.h"
#include "link/trace.h"
#include "link/uploadData.h"

#include <QApplication>
#include <QCommandLineParser>

#include <iostream>
#include <vector>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription("Tesmar Connect 2.0 with the meter's adapter on the port named by --port.");
    options.addHelpOption();
    const QCommandLineOption port("port",
        "A port taken to be on the meter's kind of adapter (COM5, /dev/pts/3); given more than once, each is one"
        " such adapter.",
        "name");
    const QCommandLineOption verbose(
        "verbose", "Write the trace lines of the link, the upgrade, the export and the window to standard error.");
    options.addOptions({port, verbose});
    process_command_line(options, application);
    if (!options.isSet(port)) {
        std::cerr << "Name the meter's port with --port (see --help)." << std::endl;
        return 2;
    }
    if (options.isSet(verbose))
        enable_trace();

    std::vector<PortInfo> adapters;
    for (const QString& name : options.values(port))
        adapters.push_back({name, QStringLiteral("Named on the command line"),
            QStringLiteral("USB %1 SER=NAMED%2 LOCATION=%3")
                .arg(QLatin1String(ADAPTER_ID))
                .arg(adapters.size() + 1)
                .arg(name)});
    QtSerialPorts ports(adapters);
    return run_program(ports, ProgramFolders{.backup = default_backup_folder()},
        [](guiMain& window) { std::cout << "backup-file " + window.backup_file().name().toStdString() << std::endl; });
}
