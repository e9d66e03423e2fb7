#pragma once
// Diagnostic trace lines on standard output. Tests may redirect them to look at what the link said.

#include <functional>
#include <string_view>

void trace_line(std::string_view line);

// Replaces where trace lines go; an empty function restores standard output.
void set_trace_sink(std::function<void(std::string_view)> sink);
