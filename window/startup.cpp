#include "startup.h"

#include "icon_file.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace {

QMainWindow* root = nullptr;

class CloseButtonFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            on_closing();
        return QObject::eventFilter(watched, event);
    }
};

#ifdef Q_OS_WIN
constexpr UINT KILL_EXIT_CODE = 9;
using ProcessId = DWORD;
ProcessId own_process_id() { return GetCurrentProcessId(); }
void kill_process(ProcessId id)
{
    if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, id))
        TerminateProcess(process, KILL_EXIT_CODE);
}
#else
using ProcessId = pid_t;
ProcessId own_process_id() { return getpid(); }
void kill_process(ProcessId id) { kill(id, SIGKILL); }
#endif

}

QMainWindow* create_root()
{
    root = new QMainWindow;
    root->hide();
    return root;
}

void center(QWidget* window)
{
    window->hide();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window->show();
}

void bind_close_button(QWidget* window)
{
    window->installEventFilter(new CloseButtonFilter(window));
}

void on_closing()
{
    program_icon_file().remove();
    const ProcessId id = own_process_id();
    QCoreApplication::quit();
    delete root;
    root = nullptr;
    kill_process(id);
}
