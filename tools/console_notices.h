#pragma once
// The link's message boxes on a console: each goes to standard error as "TITLE: TEXT", the text's
// further lines indented by two spaces, other control characters escaped. A question is answered
// yes without asking where the command itself was the operator's confirmation; otherwise it is
// asked on the terminal.

#include "link/notices.h"

#include <iosfwd>

enum class Questions { answered_yes, asked };

class ConsoleNotices final : public Notices {
public:
    // Asked questions print "TITLE: TEXT [y/N] " and read a line of `answers`: "y" or "yes" is yes,
    // an empty line or the end of the input the question's default, anything else no.
    explicit ConsoleNotices(Questions questions = Questions::answered_yes);
    ConsoleNotices(Questions questions, std::istream& answers);

    void show_box(BoxKind kind, const QString& title, const QString& text) override;
    bool ask_yes_no(const QString& title, const QString& text, Answer default_answer) override;

private:
    Questions questions_;
    std::istream& answers_;
};

// Whether standard input is a terminal someone can answer a question on.
bool standard_input_is_terminal();
