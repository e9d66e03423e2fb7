#include "link/model_info.h"

#include <QStringDecoder>

#include <algorithm>
#include <stdexcept>

QString decode_text_field(ByteView field)
{
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    const QByteArray text(reinterpret_cast<const char*>(field.data()), static_cast<qsizetype>(end - field.begin()));
    // Without Stateless the decoder keeps a sequence cut off at the end as state for a next call
    // that never comes, and reports no error.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(text);
    if (decoder.hasError())
        throw std::runtime_error("The meter's model reply holds a text that is not valid UTF-8: " + hex_string(field));
    return decoded;
}

bool is_bootloader_model(const QString& model)
{
    return model.startsWith(QLatin1String(KLD540C_BOOTLOADER_MODEL))
        || model.startsWith(QLatin1String(KLD563C_BOOTLOADER_MODEL));
}
