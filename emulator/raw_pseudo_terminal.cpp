#include "emulator/raw_pseudo_terminal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {
[[noreturn]] void fail(const char* doing)
{
    throw std::runtime_error(std::string("pseudo-terminal: cannot ") + doing + ": " + std::strerror(errno));
}

void make_raw(int fd)
{
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        fail("read its settings");
    cfmakeraw(&settings);
    if (tcsetattr(fd, TCSANOW, &settings) != 0)
        fail("set it to raw mode");
}
}

void close_descriptor(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

RawPseudoTerminal open_raw_pseudo_terminal(MasterMode mode)
{
    RawPseudoTerminal ends;
    ends.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | (mode == MasterMode::non_blocking ? O_NONBLOCK : 0));
    if (ends.master < 0)
        fail("open one");
    char name[128];
    if (grantpt(ends.master) != 0 || unlockpt(ends.master) != 0 || ptsname_r(ends.master, name, sizeof name) != 0) {
        close_descriptor(ends.master);
        fail("unlock it");
    }
    ends.slave_path = QString::fromLocal8Bit(name);
    ends.slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (ends.slave < 0) {
        close_descriptor(ends.master);
        fail("open its slave side");
    }
    try {
        make_raw(ends.master);
        make_raw(ends.slave);
    } catch (...) {
        close_descriptor(ends.slave);
        close_descriptor(ends.master);
        throw;
    }
    return ends;
}
