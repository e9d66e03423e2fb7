#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, `kill`, Ctrl+C in the terminal that started
// the program) ask the program to end. The signal handler only writes a byte to a socket; the
// request is taken on the event loop, where the program can end in order.

#include <functional>

class QObject;

// From now on, the first of those signals calls `end` on `context`'s thread; later ones are
// caught and ignored, since the ending is under way. When the signals cannot be caught, they keep
// their default action and a trace line says so.
void on_end_signals(QObject* context, std::function<void()> end);
