// Tesmar Connect: the program entry. The order matters: the link's first tick runs on this thread
// before any window is visible, so its boxes come first and the window is built from what it found.

#include "backup_file.h"
#include "gui_main.h"
#include "gui_notices.h"
#include "link_clock.h"
#include "qt_serial_port.h"
#include "startup.h"
#include "thread_tick_scheduler.h"
#include "uploadData.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QMainWindow* root = create_root();

    SystemClock clock;
    GuiNotices notices(root);
    QtSerialPorts ports;
    ThreadTickScheduler ticks;
    Connect link(LinkDevices{&ports, &clock, &notices, &ticks});

    guiMain window(root, WindowSeams{&notices, &clock, default_backup_folder(), {}});
    center(root);
    bind_close_button(root);
    return QApplication::exec();
}
