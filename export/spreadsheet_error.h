#pragma once
// The one error of the spreadsheet export, apart from the interface so that backends written
// without Qt can throw it too.

#include <stdexcept>

// Any failure to reach or drive the application: none running, no sheet open, a move off the
// sheet, a call it refused. The message (UTF-8) says which, and what the operator can do.
class SpreadsheetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
