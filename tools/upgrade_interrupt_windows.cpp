#include "tools/command_line.h"
#include "tools/upgrade_interrupt.h"

#include <windows.h>
#include <cstdlib>

// Windows calls a console's control handler on a thread it starts for the purpose, so what is
// said can be said there.
struct UpgradeInterrupt::Watch {
    std::function<void()> tell;
    bool watching = false;
};

namespace {
// What to say on an interrupt; the handler takes no argument of ours.
const std::function<void()>* tell_on_interrupt = nullptr;

BOOL WINAPI on_console_control(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        (*tell_on_interrupt)();
        std::_Exit(EXIT_FAILED);
    default:
        return FALSE;
    }
}
}

UpgradeInterrupt::UpgradeInterrupt(std::function<void()> tell) : watch_(std::make_unique<Watch>())
{
    watch_->tell = std::move(tell);
    tell_on_interrupt = &watch_->tell;
    watch_->watching = SetConsoleCtrlHandler(on_console_control, TRUE) != 0;
}

UpgradeInterrupt::~UpgradeInterrupt()
{
    if (watch_->watching)
        SetConsoleCtrlHandler(on_console_control, FALSE);
    tell_on_interrupt = nullptr;
}
