#include "tools/upgrade_progress.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <string>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {
constexpr int BAR_WIDTH = 20;
constexpr int PERCENT_PER_MARK = 100 / BAR_WIDTH;
}

ProgressStyle progress_style_for_standard_error()
{
#ifdef Q_OS_WIN
    const bool terminal = _isatty(_fileno(stderr)) != 0;
#else
    const bool terminal = isatty(STDERR_FILENO) != 0;
#endif
    return terminal ? ProgressStyle::bar : ProgressStyle::tens_lines;
}

UpgradeProgress::UpgradeProgress(std::ostream& out, ProgressStyle style) : out_(out), style_(style) {}

void UpgradeProgress::show(int value)
{
    const int percent = std::clamp(value, 0, 100);
    std::lock_guard lock(mutex_);
    if (style_ == ProgressStyle::bar) {
        if (percent != shown_)
            draw_bar(percent);
        return;
    }
    if (percent < next_tens_)
        return;
    out_ << "upgrade: " << percent << '%' << std::endl;
    next_tens_ = (percent / 10 + 1) * 10;
}

void UpgradeProgress::draw_bar(int percent)
{
    const int marks = percent / PERCENT_PER_MARK;
    out_ << "\r[" << std::string(marks, '#') << std::string(BAR_WIDTH - marks, ' ') << "] " << percent << '%'
         << std::flush;
    shown_ = percent;
}

void UpgradeProgress::end_line()
{
    std::lock_guard lock(mutex_);
    end_line_locked();
}

void UpgradeProgress::write_apart(const std::function<void()>& write)
{
    std::lock_guard lock(mutex_);
    end_line_locked();
    write();
}

void UpgradeProgress::end_line_locked()
{
    if (shown_ < 0)
        return;
    out_ << std::endl;
    shown_ = -1;
}

NoticesBesideProgress::NoticesBesideProgress(Notices& notices, UpgradeProgress& progress)
    : notices_(notices)
    , progress_(progress)
{
}

void NoticesBesideProgress::show_box(BoxKind kind, const QString& title, const QString& text)
{
    progress_.write_apart([&] { notices_.show_box(kind, title, text); });
}

bool NoticesBesideProgress::ask_yes_no(const QString& title, const QString& text, Answer default_answer)
{
    bool yes = false;
    progress_.write_apart([&] { yes = notices_.ask_yes_no(title, text, default_answer); });
    if (!yes)
        answered_no_ = true;
    return yes;
}
