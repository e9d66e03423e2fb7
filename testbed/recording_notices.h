#pragma once
// Notices for tests: records every box and answers questions with a preset answer.

#include "link/notices.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct RecordedBox {
    BoxKind kind;
    std::string title;
    std::string text;

    bool operator==(const RecordedBox&) const = default;
};

class RecordingNotices final : public Notices {
public:
    void show_box(BoxKind kind, const QString& title, const QString& text) override
    {
        const RecordedBox box{kind, title.toStdString(), text.toStdString()};
        {
            std::lock_guard lock(mutex_);
            boxes_.push_back(box);
        }
        if (while_open)
            while_open(box);
    }

    bool ask_yes_no(const QString& title, const QString& text, Answer default_answer) override
    {
        const RecordedBox question{BoxKind::information, title.toStdString(), text.toStdString()};
        {
            std::lock_guard lock(mutex_);
            questions_.push_back(question);
            question_defaults_.push_back(default_answer);
        }
        if (while_asked)
            while_asked(question);
        std::lock_guard lock(mutex_);
        return answer_;
    }
    // What each question answers on Return, in the order asked.
    std::vector<Answer> question_defaults() const
    {
        std::lock_guard lock(mutex_);
        return question_defaults_;
    }

    std::vector<RecordedBox> boxes() const
    {
        std::lock_guard lock(mutex_);
        return boxes_;
    }
    std::vector<RecordedBox> questions() const
    {
        std::lock_guard lock(mutex_);
        return questions_;
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        boxes_.clear();
        questions_.clear();
        question_defaults_.clear();
    }
    void answer_questions(bool yes) { answer_ = yes; }

    // Runs inside show_box, after the box is recorded, for as long as the box stands "open": a
    // test lets time pass or the event loop turn here, as while the operator reads a real box.
    std::function<void(const RecordedBox&)> while_open;
    // The same for each question, before it is answered.
    std::function<void(const RecordedBox&)> while_asked;

private:
    mutable std::mutex mutex_;
    std::vector<RecordedBox> boxes_;
    std::vector<RecordedBox> questions_;
    std::vector<Answer> question_defaults_;
    bool answer_ = true;
};
