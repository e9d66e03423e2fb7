#pragma once
// meterctl report and plot: the report or the picture of the measurements in backup files, made
// as the window makes them, without a meter and without a display.

#include "tools/command_line.h"

#include <ostream>

// The plot's size for meterctl plot.
inline constexpr int PLOT_WIDTH = 1200;
inline constexpr int PLOT_HEIGHT = 675;

// Reads the invocation's backup files, says on `errors` what was left out and what went wrong,
// and writes --output. Returns the exit status. Needs a QApplication.
int write_review_output(const Invocation& invocation, std::ostream& errors);
