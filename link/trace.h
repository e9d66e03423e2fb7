#pragma once
// Diagnostic trace lines, one logging category per layer, all off by default. They are switched
// on with QT_LOGGING_RULES="tesmar.*.debug=true" or `enable_trace()` (a program's --verbose) and
// go where Qt's messages go (standard error), never to standard output. Tests may redirect every
// line, switched on or not, to look at what the link said.

#include <QLoggingCategory>

#include <functional>
#include <string_view>

Q_DECLARE_LOGGING_CATEGORY(link_trace)     // "tesmar.link": the port, the monitor, requests
Q_DECLARE_LOGGING_CATEGORY(upgrade_trace)  // "tesmar.upgrade": bootloader exchanges
Q_DECLARE_LOGGING_CATEGORY(export_trace)   // "tesmar.export": the spreadsheet
Q_DECLARE_LOGGING_CATEGORY(window_trace)   // "tesmar.window": what the window did with results

// One of the categories above, as Q_DECLARE_LOGGING_CATEGORY names it: trace_line(link_trace, "...").
using TraceCategory = const QLoggingCategory& (*)();

void trace_line(TraceCategory category, std::string_view line);

// Switches every category on, as QT_LOGGING_RULES would.
void enable_trace();

// Replaces where trace lines go, whether their category is on or not; an empty function
// restores Qt's logging.
void set_trace_sink(std::function<void(std::string_view)> sink);
