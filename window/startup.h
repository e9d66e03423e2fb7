#pragma once
// The program's one top-level window, `root`, and the two ways the process ends: File > Exit
// (guiMain::close) and the window's close button. The process has no other orderly end.

#include <QString>

#include <functional>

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

// The start-up sequence over the given ports, then the event loop until the process is killed.
// `when_shown` runs once the window is visible (the demo's scripted operator).
int run_program(
    SerialPorts& ports, const ProgramFolders& folders, const std::function<void(guiMain&)>& when_shown = {});

// Creates `root` hidden, so nothing shows before the main window is built.
QMainWindow* create_root();

// Hides the window, lets pending layout work finish, and shows it again where the window system
// places it.
void center(QWidget* window);

// Makes the window's close button end the process through on_closing.
void bind_close_button(QWidget* window);

// Removes the icon file, ends the event loop, destroys `root` and kills the process itself (exit
// code 9 on Windows, signal 9 elsewhere). Nothing of the link is closed: the kill ends every thread.
void on_closing();
