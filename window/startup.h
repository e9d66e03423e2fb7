#pragma once
// The program's one top-level window, `root`, and the ways the process ends: File > Exit
// (guiMain::close), the window's close button, and SIGTERM, SIGINT or SIGHUP.

#include <QString>

#include <functional>

class QCommandLineParser;
class QCoreApplication;
class QMainWindow;
class QWidget;
class SerialPorts;
class guiMain;

// Where the program keeps and finds its files.
struct ProgramFolders {
    QString backup{};
    // Empty for the program's own firmware image folder.
    QString firmware{};
};

// Reads the command line as QCommandLineParser::process does, which ends the process for --help,
// --version or a wrong option; the icon file made before main() is removed first, so those runs
// leave nothing in the temporary folder.
void process_command_line(QCommandLineParser& options, const QCoreApplication& application);

// The start-up sequence over the given ports, then the event loop until the process ends.
// `when_shown` runs once the window is visible (the demo's scripted operator).
int run_program(
    SerialPorts& ports, const ProgramFolders& folders, const std::function<void(guiMain&)>& when_shown = {});

// Creates `root` hidden, so nothing shows before the main window is built.
QMainWindow* create_root();

// Cuts the window to its screen where the screen has less room than the window asks for (1,280
// pixels wide at 150 % scale), so that its body scrolls and every control can still be reached.
void fit_to_screen(QMainWindow* window);

// Hides the window, lets pending layout work finish, and shows it again where the window system
// places it.
void center(QWidget* window);

// Makes the window's close button end the program as File > Exit does.
void bind_close_button(QWidget* window, guiMain& main_window);

// Removes the icon file, ends the event loop, destroys `root` and kills the process itself (exit
// code 9 on Windows, signal 9 elsewhere). Nothing of the link is closed: the kill ends every thread.
void on_closing();

// The end after a signal, once the link has stopped and its last batch is in the table and the
// backup file: removes the icon file and ends the process with status 0, as a program asked to
// end in order does. Like on_closing it does not wait for the threads: a running upgrade or
// export ends with the process.
[[noreturn]] void end_after_signal();
