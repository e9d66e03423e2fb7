#pragma once
// The upgrade's progress on standard error: on a terminal a bar redrawn in place whenever the
// value changes, "\r[#########           ] 45%"; otherwise, for logs and scripts, a line
// "upgrade: N%" each time the value reaches a new tens. The link's notices arrive from the
// upgrade worker while the bar is drawn, so they go through here to start on a line of their own.

#include "link/notices.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <ostream>

enum class ProgressStyle { bar, tens_lines };

// Whether standard error is a terminal, where the bar can be redrawn.
ProgressStyle progress_style_for_standard_error();

class UpgradeProgress {
public:
    UpgradeProgress(std::ostream& out, ProgressStyle style);

    // Shows the progress (0 to 100) if it is news.
    void show(int value);
    // Ends a bar's line, so that what is written next starts on a line of its own.
    void end_line();
    // Ends a bar's line and runs `write` before the bar can be drawn again, for text from
    // another thread.
    void write_apart(const std::function<void()>& write);

private:
    void draw_bar(int percent);
    void end_line_locked();

    std::mutex mutex_;
    std::ostream& out_;
    const ProgressStyle style_;
    // The value the bar shows; none while no bar stands on the current line.
    int shown_ = -1;
    // The next tens that gets a line.
    int next_tens_ = 10;
};

// Notices that end the progress bar's line before they are written.
class NoticesBesideProgress final : public Notices {
public:
    NoticesBesideProgress(Notices& notices, UpgradeProgress& progress);
    void show_box(BoxKind kind, const QString& title, const QString& text) override;
    bool ask_yes_no(const QString& title, const QString& text, Answer default_answer) override;
    // A question was answered no: the upgrade then ended before anything was sent.
    bool answered_no() const { return answered_no_.load(); }

private:
    Notices& notices_;
    UpgradeProgress& progress_;
    std::atomic<bool> answered_no_{false};
};
