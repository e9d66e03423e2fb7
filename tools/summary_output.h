#pragma once
// meterctl summary: one line per test object of backup files, tab-separated for scripts, judged by
// limits or classed when asked; without a meter and without a display.

#include "tools/command_line.h"

#include <ostream>

// Reads the invocation's backup files, prints the objects' lines on `out` and says on `errors`
// what was left out and taken once. Returns the exit status: EXIT_FAILED also when an object has
// a measurement outside the limits.
int write_summary(const Invocation& invocation, std::ostream& out, std::ostream& errors);
