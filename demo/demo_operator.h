#pragma once
// A scripted operator for the demo, so the real program can be driven from outside (end-to-end
// tests, screen recordings). Steps run one after another on the event loop:
//   press TEXT      clicks the button or check button labelled TEXT
//   choose TEXT     picks the menu entry labelled TEXT
//   wait-rows N     waits until the table holds at least N rows, then prints "rows COUNT"
//   close-window    presses the window's close button
// A step that names no control prints "operator: ..." on standard error and stops the script.

#include <QObject>
#include <QStringList>
#include <QTimer>

class QMainWindow;
class guiMain;

class DemoOperator final : public QObject {
public:
    DemoOperator(guiMain& window, QStringList steps);

private:
    void run_steps();
    // True when the step is done; false to try it again on the next turn.
    bool run_step(const QString& step);
    void give_up(const QString& why);

    QMainWindow& window_;
    QStringList steps_;
    bool stopped_ = false;
    QTimer turn_;
};
