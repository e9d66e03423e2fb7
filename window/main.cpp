// Tesmar Connect with a meter on a USB serial adapter.

#include "window/backup_file.h"
#include "link/qt_serial_port.h"
#include "window/startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QtSerialPorts ports;
    return run_program(ports, ProgramFolders{.backup = default_backup_folder()});
}
