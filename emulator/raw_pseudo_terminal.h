#pragma once
// A pseudo-terminal with both ends in raw mode, so bytes pass unchanged. The slave end is held
// open so that the line stays up while the port under test has it closed.

#include <QString>

struct RawPseudoTerminal {
    int master = -1;
    int slave = -1;
    QString slave_path;  // "/dev/pts/N"
};

enum class MasterMode { blocking, non_blocking };

// Throws std::runtime_error naming the step that failed.
RawPseudoTerminal open_raw_pseudo_terminal(MasterMode mode);

// Closes `fd` if it is open and marks it closed.
void close_descriptor(int& fd);
