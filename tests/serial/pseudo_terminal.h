#pragma once
// A raw pseudo-terminal for testing the real serial port: the port opens the slave by path, the
// test plays the far end on the master.

#include "link/bytes.h"

#include <QString>

#include <chrono>

class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Full path of the slave, such as /dev/pts/5.
    QString slave_path() const { return slave_path_; }

    // Sends bytes to whoever has the slave open.
    void send(ByteView bytes);
    // What the slave's user wrote: up to `count` bytes, waiting at most `timeout` for them.
    Bytes receive(std::size_t count, std::chrono::milliseconds timeout = std::chrono::milliseconds{2000});
    // Waits until `count` bytes wait in the slave's input queue, so a test knows what the port
    // will find there; throws when they do not arrive.
    void wait_until_queued(std::size_t count);
    // The far end goes away, as an adapter does when it is pulled out.
    void hang_up();

private:
    int master_ = -1;
    // Held open so that the slave stays usable between the port's open and close.
    int slave_ = -1;
    QString slave_path_;
};
