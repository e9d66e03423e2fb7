#include "demo/demo_operator.h"

#include "window/gui_main.h"

#include <QAbstractButton>
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>

#include <chrono>
#include <iostream>

namespace {

constexpr std::chrono::milliseconds TURN{100};

QAbstractButton* button_labelled(QWidget* window, const QString& text)
{
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

QAction* menu_entry_labelled(QMainWindow* window, const QString& text)
{
    for (QAction* menu : window->menuBar()->actions())
        for (QAction* entry : menu->menu()->actions())
            if (entry->text() == text)
                return entry;
    return nullptr;
}

}

DemoOperator::DemoOperator(guiMain& window, QStringList steps)
    : QObject(window.top_level_window())
    , window_(*window.top_level_window())
    , steps_(std::move(steps))
{
    connect(&turn_, &QTimer::timeout, this, &DemoOperator::run_steps);
    turn_.start(TURN);
}

void DemoOperator::run_steps()
{
    while (!stopped_ && !steps_.isEmpty() && run_step(steps_.first()))
        steps_.removeFirst();
    if (stopped_ || steps_.isEmpty())
        turn_.stop();
}

bool DemoOperator::run_step(const QString& step)
{
    const QString verb = step.section(' ', 0, 0);
    const QString argument = step.section(' ', 1);
    if (verb == "press") {
        if (QAbstractButton* button = button_labelled(&window_, argument))
            button->click();
        else
            give_up("no button labelled \"" + argument + "\"");
    } else if (verb == "choose") {
        if (QAction* entry = menu_entry_labelled(&window_, argument))
            entry->trigger();
        else
            give_up("no menu entry labelled \"" + argument + "\"");
    } else if (verb == "wait-rows") {
        bool valid = false;
        const int wanted = argument.toInt(&valid);
        if (!valid) {
            give_up("\"" + argument + "\" is not a number of rows");
            return true;
        }
        const auto* table = window_.findChild<QTableView*>(QStringLiteral("datatree"));
        if (!table) {
            give_up("the window has no table named datatree");
            return true;
        }
        const int rows = table->model()->rowCount();
        if (rows < wanted)
            return false;
        std::cout << "rows " + std::to_string(rows) << std::endl;
    } else if (verb == "close-window") {
        window_.close();
    } else {
        give_up("unknown step \"" + step + "\"");
    }
    return true;
}

void DemoOperator::give_up(const QString& why)
{
    std::cerr << "operator: " << why.toStdString() << "; the remaining steps are not run" << std::endl;
    stopped_ = true;
}
