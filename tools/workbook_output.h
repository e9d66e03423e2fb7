#pragma once
// meterctl export: the Excel workbook of the measurements in backup files, judged by limits or
// classed when asked, as the review window writes it; without a meter and without a display.

#include "tools/command_line.h"

#include <ostream>

// Reads the invocation's backup files, says on `errors` what was left out, taken once and went
// wrong, and writes --output. Returns the exit status, that of the workbook written.
int write_workbook_output(const Invocation& invocation, std::ostream& errors);
