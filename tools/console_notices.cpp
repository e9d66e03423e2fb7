#include "tools/console_notices.h"

#include "link/printable_text.h"

#include <iostream>

namespace {
void print_box(const QString& title, const QString& text, const char* ending)
{
    // One line a box, whatever the text holds, so that scripts can read standard error by lines.
    std::cerr << printable_text(title).toLocal8Bit().constData() << ": "
              << printable_text(text).toLocal8Bit().constData() << ending << std::flush;
}
}

void ConsoleNotices::show_box(BoxKind, const QString& title, const QString& text) { print_box(title, text, "\n"); }

bool ConsoleNotices::ask_yes_no(const QString& title, const QString& text, Answer /*meterctl answers yes*/)
{
    print_box(title, text, " yes\n");
    return true;
}
