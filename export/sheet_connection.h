#pragma once
// The spreadsheet program that exports write into: how it is reached, and the handle the last
// export reached it by (`xlApp`), kept until the next export replaces it. Whoever runs exports
// owns one; it is used by one thread at a time.

#include "export/spreadsheet.h"

#include <functional>
#include <memory>

class SheetConnection {
public:
    using Obtain = std::function<std::unique_ptr<Spreadsheet>()>;

    // `obtain` reaches the application: obtain_spreadsheet() in the program, a test's own sheet
    // in the tests.
    explicit SheetConnection(Obtain obtain = obtain_spreadsheet);

    // Lets go of the last handle first, then reaches the application afresh: the office hands a
    // new connection the same objects, and while our process still holds them through a dropped
    // connection, it keeps calling them there.
    Spreadsheet& reach();
    bool holds_handle() const { return xlApp != nullptr; }
    void let_go() { xlApp.reset(); }

private:
    Obtain obtain_;
    std::unique_ptr<Spreadsheet> xlApp;
};
