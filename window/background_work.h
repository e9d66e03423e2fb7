#pragma once
// Work that runs on a thread of its own while a window goes on, such as reading backup files or
// writing a report. `done` runs afterwards on the window's thread, once the work's thread has
// been joined; when the window has gone by then, `done` is dropped and the thread ends alone.
// A plain thread, not a QThread: a QThread's end is announced through Qt's own locks and event
// dispatcher, which the thread sanitizer cannot see, while a join it can.

#include <QObject>

#include <functional>

void run_in_background(QObject* window, std::function<void()> work, std::function<void()> done);
