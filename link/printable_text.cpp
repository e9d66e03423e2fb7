#include "link/printable_text.h"

namespace {
// C1 controls and the direction marks are code points of their own, not bytes, so they get \u.
constexpr char16_t FIRST_C1 = 0x80;

// The marks and overrides that turn the text after them right to left (or back): a model
// "\u202EC045-DLK" would read as KLD-540C.
bool is_direction_control(QChar character)
{
    const char16_t c = character.unicode();
    return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

QString escaped(QChar character)
{
    switch (character.unicode()) {
    case u'\n':
        return QStringLiteral("\\n");
    case u'\r':
        return QStringLiteral("\\r");
    case u'\t':
        return QStringLiteral("\\t");
    case u'\\':
        return QStringLiteral("\\\\");
    default:
        break;
    }
    if (character.unicode() < FIRST_C1)
        return QStringLiteral("\\x%1").arg(character.unicode(), 2, 16, QLatin1Char('0'));
    return QStringLiteral("\\u%1").arg(character.unicode(), 4, 16, QLatin1Char('0'));
}

bool needs_escape(QChar character)
{
    // Category Cc is exactly C0, DEL and C1.
    return character.category() == QChar::Other_Control || is_direction_control(character) || character == u'\\';
}
}

QString printable_text(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar character : text) {
        if (needs_escape(character))
            result += escaped(character);
        else
            result += character;
    }
    return result;
}
