#include "link/printable_text.h"

#include <gtest/gtest.h>

namespace {

TEST(PrintableText, EscapesControlCharactersAndKeepsPrintableText)
{
    struct Case {
        QString text;
        QString shown;
    };
    const Case cases[] = {
        {QStringLiteral("KLD-540C"), QStringLiteral("KLD-540C")},
        {QStringLiteral(""), QStringLiteral("")},
        {QStringLiteral("10 MΩ ü 日本"), QStringLiteral("10 MΩ ü 日本")},
        {QStringLiteral("KLD\n540C"), QStringLiteral("KLD\\n540C")},
        {QStringLiteral("a\rb\tc"), QStringLiteral("a\\rb\\tc")},
        {QStringLiteral("\x1b[2J\x1b]0;x\x07"), QStringLiteral("\\x1b[2J\\x1b]0;x\\x07")},
        {QString(QChar(0)) + QStringLiteral("x"), QStringLiteral("\\x00x")},
        {QStringLiteral("\x1f\x7f"), QStringLiteral("\\x1f\\x7f")},
        {QStringLiteral("\u0080\u009b31m\u009f\u00a0"), QStringLiteral("\\u0080\\u009b31m\\u009f\u00a0")},
        {QStringLiteral("C:\\x1b"), QStringLiteral("C:\\\\x1b")},
        {QStringLiteral("\u202eC045-DLK\u202c"), QStringLiteral("\\u202eC045-DLK\\u202c")},
        {QStringLiteral("\u200e\u200f\u061c\u2066\u2069"), QStringLiteral("\\u200e\\u200f\\u061c\\u2066\\u2069")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(printable_text(c.text), c.shown);
    }
}

}
