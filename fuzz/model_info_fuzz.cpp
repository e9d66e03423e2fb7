// The model reply's text fields: any bytes decode to the text before the first zero or are
// rejected with an error, and the printable form of a decoded text has no control character
// left and reads back to the text it came from.

#include "fuzz/fuzz_check.h"
#include "link/model_info.h"
#include "link/printable_text.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace {

const QByteArray UTF8_BYTE_ORDER_MARK("\xEF\xBB\xBF");

std::optional<QString> decoded_or_rejected(ByteView field)
{
    try {
        return decode_text_field(field);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

// Undoes printable_text: \n, \r, \t, \\, \xHH and \u00HH.
QString unescaped(const QString& printable)
{
    QString text;
    for (qsizetype i = 0; i < printable.size(); ++i) {
        if (printable[i] != u'\\') {
            text += printable[i];
            continue;
        }
        REQUIRE(i + 1 < printable.size());
        const QChar kind = printable[++i];
        if (kind == u'n' || kind == u'r' || kind == u't' || kind == u'\\') {
            text += kind == u'n' ? u'\n' : kind == u'r' ? u'\r' : kind == u't' ? u'\t' : u'\\';
            continue;
        }
        const qsizetype digits = kind == u'x' ? 2 : 4;
        REQUIRE((kind == u'x' || kind == u'u') && i + digits < printable.size());
        bool ok = false;
        const ushort code = printable.mid(i + 1, digits).toUShort(&ok, 16);
        REQUIRE(ok);
        text += QChar(code);
        i += digits;
    }
    return text;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ByteView field(data, size);
    const std::optional<QString> text = decoded_or_rejected(field);
    if (!text)
        return 0;

    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    QByteArray before_zero(reinterpret_cast<const char*>(data), static_cast<qsizetype>(end - field.begin()));
    // The decoder takes a leading byte-order mark as no part of the text.
    if (before_zero.startsWith(UTF8_BYTE_ORDER_MARK))
        before_zero.remove(0, UTF8_BYTE_ORDER_MARK.size());
    REQUIRE(text->toUtf8() == before_zero);

    const QString printable = printable_text(*text);
    REQUIRE(
        std::none_of(printable.begin(), printable.end(), [](QChar c) { return c.category() == QChar::Other_Control; }));
    REQUIRE(unescaped(printable) == *text);
    return 0;
}
