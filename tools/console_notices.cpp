#include "console_notices.h"

#include <iostream>

namespace {
void print_box(const QString& title, const QString& text, const char* ending)
{
    std::cerr << title.toLocal8Bit().constData() << ": " << text.toLocal8Bit().constData() << ending << std::flush;
}
}

void ConsoleNotices::show_box(BoxKind, const QString& title, const QString& text) { print_box(title, text, "\n"); }

bool ConsoleNotices::ask_yes_no(const QString& title, const QString& text)
{
    print_box(title, text, " yes\n");
    return true;
}
