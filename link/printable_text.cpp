#include "link/printable_text.h"

namespace {
// C1 controls are code points of their own (U+0080..U+009F), not bytes, so they get \u.
constexpr char16_t FIRST_C1 = 0x80;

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
    const QString digits = QStringLiteral("%1").arg(character.unicode(), 2, 16, QLatin1Char('0'));
    return (character.unicode() < FIRST_C1 ? QStringLiteral("\\x") : QStringLiteral("\\u00")) + digits;
}

bool needs_escape(QChar character)
{
    // Category Cc is exactly C0, DEL and C1.
    return character.category() == QChar::Other_Control || character == u'\\';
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
