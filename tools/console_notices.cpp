#include "tools/console_notices.h"

#include "link/printable_text.h"

#include <QString>
#include <QStringList>

#include <iostream>
#include <string>

#ifdef _WIN32
#include <io.h>
#include <stdio.h>
#else
#include <unistd.h>
#endif

namespace {
// The text's own line ends stay line ends, each line after the first indented, so a script tells a
// box's lines from the next box; any other control character is escaped.
void print_box(const QString& title, const QString& text, const char* ending)
{
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n')))
        lines << printable_text(line);
    std::cerr << printable_text(title).toLocal8Bit().constData() << ": "
              << lines.join(QStringLiteral("\n  ")).toLocal8Bit().constData() << ending << std::flush;
}

Answer answer_of(const std::string& line, Answer default_answer)
{
    const QString typed = QString::fromLocal8Bit(line).trimmed().toLower();
    if (typed.isEmpty())
        return default_answer;
    return typed == QStringLiteral("y") || typed == QStringLiteral("yes") ? Answer::yes : Answer::no;
}
}

ConsoleNotices::ConsoleNotices(Questions questions) : ConsoleNotices(questions, std::cin) {}

ConsoleNotices::ConsoleNotices(Questions questions, std::istream& answers) : questions_(questions), answers_(answers) {}

void ConsoleNotices::show_box(BoxKind, const QString& title, const QString& text) { print_box(title, text, "\n"); }

bool ConsoleNotices::ask_yes_no(const QString& title, const QString& text, Answer default_answer)
{
    if (questions_ == Questions::answered_yes) {
        print_box(title, text, " yes\n");
        return true;
    }
    print_box(title, text, default_answer == Answer::yes ? " [Y/n] " : " [y/N] ");
    std::string line;
    if (!std::getline(answers_, line)) {
        line.clear();
        std::cerr << std::endl;
    }
    return answer_of(line, default_answer) == Answer::yes;
}

bool standard_input_is_terminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stdin)) != 0;
#else
    return isatty(STDIN_FILENO) != 0;
#endif
}
