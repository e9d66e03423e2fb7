#pragma once
// A control of a window found by its object name, for programs that drive the window from outside
// as the operator would: the tests, the screenshot program, the benchmarks.

#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

// The child of `window` of type Control named `name`; throws, naming both, when there is none.
template <typename Control>
Control* named_control(const QObject& window, const QString& name)
{
    if (auto* found = window.findChild<Control*>(name))
        return found;
    throw std::runtime_error(std::string("the window has no ") + Control::staticMetaObject.className() + " named \""
        + name.toStdString() + "\"");
}
