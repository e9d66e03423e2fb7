#pragma once
// The link's message boxes on a console: each goes to standard error as one line "TITLE: TEXT",
// control characters escaped. Questions are answered yes, since the command itself was the
// operator's confirmation.

#include "link/notices.h"

class ConsoleNotices final : public Notices {
public:
    void show_box(BoxKind kind, const QString& title, const QString& text) override;
    bool ask_yes_no(const QString& title, const QString& text, Answer default_answer) override;
};
