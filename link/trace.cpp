#include "link/trace.h"

#include <iostream>
#include <mutex>

namespace {
std::mutex trace_mutex;
std::function<void(std::string_view)> trace_sink;
}

void trace_line(std::string_view line)
{
    std::lock_guard lock(trace_mutex);
    if (trace_sink) {
        trace_sink(line);
        return;
    }
    std::cout << line << std::endl;
}

void set_trace_sink(std::function<void(std::string_view)> sink)
{
    std::lock_guard lock(trace_mutex);
    trace_sink = std::move(sink);
}
