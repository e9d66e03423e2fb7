#include "link/trace.h"

#include <QString>

#include <mutex>

Q_LOGGING_CATEGORY(link_trace, "tesmar.link", QtInfoMsg)
Q_LOGGING_CATEGORY(upgrade_trace, "tesmar.upgrade", QtInfoMsg)
Q_LOGGING_CATEGORY(export_trace, "tesmar.export", QtInfoMsg)
Q_LOGGING_CATEGORY(window_trace, "tesmar.window", QtInfoMsg)

namespace {
std::mutex trace_mutex;
std::function<void(std::string_view)> trace_sink;
}

void trace_line(TraceCategory category, std::string_view line)
{
    {
        std::lock_guard lock(trace_mutex);
        if (trace_sink) {
            trace_sink(line);
            return;
        }
    }
    if (category().isDebugEnabled())
        QMessageLogger().debug(category()).noquote()
            << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
}

void enable_trace() { QLoggingCategory::setFilterRules(QStringLiteral("tesmar.*.debug=true")); }

void set_trace_sink(std::function<void(std::string_view)> sink)
{
    std::lock_guard lock(trace_mutex);
    trace_sink = std::move(sink);
}
