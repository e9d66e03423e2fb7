#include "window/startup.h"

#include "window/backup_folder_claim.h"
#include "window/end_signals.h"
#include "window/gui_main.h"
#include "window/gui_notices.h"
#include "window/program_end.h"
#include "upgrade/firmware_upgrade.h"
#include "resources/icon_file.h"
#include "link/link_clock.h"
#include "link/thread_tick_scheduler.h"
#include "link/uploadData.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QEvent>
#include <QFontDatabase>
#include <QMainWindow>
#include <QScopeGuard>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/types.h>

#include <csignal>
#include <unistd.h>
#endif

namespace {

QMainWindow* root = nullptr;

class CloseButtonFilter final : public QObject {
public:
    CloseButtonFilter(QWidget* window, guiMain& main_window) : QObject(window), main_window_(main_window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close)
            return QObject::eventFilter(watched, event);
        // The window is hidden by the ending, not closed by Qt, which would end the event loop
        // that takes in the last batch.
        event->ignore();
        main_window_.close();
        return true;
    }

private:
    guiMain& main_window_;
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

void process_command_line(QCommandLineParser& options, const QCoreApplication& application)
{
    static const QStringList ENDING_OPTIONS{QStringLiteral("h"), QStringLiteral("?"), QStringLiteral("help"),
        QStringLiteral("help-all"), QStringLiteral("v"), QStringLiteral("version")};
    const bool parsed = options.parse(application.arguments());
    const QStringList given = options.optionNames();
    if (!parsed
        || std::any_of(given.begin(), given.end(), [](const QString& name) { return ENDING_OPTIONS.contains(name); }))
        program_icon_file().remove();
    options.process(application);
}

int run_program(SerialPorts& ports, const ProgramFolders& folders, const std::function<void(guiMain&)>& when_shown)
{
    QMainWindow* top_level = create_root();
    SystemClock clock;
    GuiNotices notices(top_level);
    // Before the link's first tick, which opens the meter's port.
    const BackupFolderClaim claim(folders.backup);
    if (!claim.held()) {
        notices.show_box(BoxKind::warning, ALREADY_RUNNING_TITLE, claim.refusal());
        program_icon_file().remove();
        delete root;
        root = nullptr;
        return EXIT_FAILURE;
    }
    // Every tick runs on the link and arms the next through the watch, so the scheduler must go
    // first when this scope unwinds, before the watch and the link: its destructor waits for a
    // running tick, after which nothing touches either.
    LinkState link_state;
    std::optional<Connect> link;
    auto ticks = std::make_unique<ThreadTickScheduler>();
    LastTickWatch watched_ticks(*ticks);
    const auto stop_ticks_first = qScopeGuard([&ticks] { ticks.reset(); });
    LinkDevices devices{&ports, &clock, &notices, &watched_ticks};
    devices.firmware_folder = folders.firmware;
    devices.firmware_upgrade = run_firmware_upgrade;
    // Loading the system's font list takes tens of milliseconds before the window can be laid out;
    // it runs beside the first tick, which spends its time in the system's list of serial ports.
    auto font_list = std::async(std::launch::async, [] { QFontDatabase::families(); });
    // The first tick runs here, on this thread, before any window is visible.
    link.emplace(link_state, devices);
    font_list.wait();
    WindowSeams seams(&notices, &clock, folders.backup);
    guiMain* shown = nullptr;
    seams.end_in_order = [&shown, &link_state, &watched_ticks] {
        end_after_last_tick(*shown, link_state, watched_ticks, LAST_TICK_BOUND, on_closing);
    };
    guiMain window(top_level, link_state, std::move(seams));
    shown = &window;
    fit_to_screen(top_level);
    center(top_level);
    bind_close_button(top_level, window);
    on_end_signals(&window, [&window, &link_state, &watched_ticks] {
        end_after_last_tick(window, link_state, watched_ticks, LAST_TICK_BOUND, end_after_signal);
    });
    // Windows ends a session by telling the program it is about to quit and then ending the
    // process; the program itself never lets its event loop return (it ends by killing itself).
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &window, [&window] { window.take_in_last_batch(); });
    if (when_shown)
        when_shown(window);
    return QApplication::exec();
}

QMainWindow* create_root()
{
    // The menus stay in the window, whose fixed layout has room for them, rather than going to a
    // desktop's global menu bar; asking the desktop whether it has one took 10 to 20 ms before the
    // window showed.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    root = new QMainWindow;
    root->hide();
    return root;
}

void fit_to_screen(QMainWindow* window)
{
    // The window manager's frame and title bar take from the room the screen offers.
    constexpr QSize FRAME_ALLOWANCE{16, 48};
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    window->resize(window->sizeHint().boundedTo(screen->availableGeometry().size() - FRAME_ALLOWANCE));
}

void center(QWidget* window)
{
    window->hide();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window->show();
}

void bind_close_button(QWidget* window, guiMain& main_window)
{
    window->installEventFilter(new CloseButtonFilter(window, main_window));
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

void end_after_signal()
{
    program_icon_file().remove();
    std::fflush(nullptr);
    std::_Exit(EXIT_SUCCESS);
}
