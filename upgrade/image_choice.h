#pragma once
// Which firmware image an upgrade sends, where it lies, and whether it can be sent at all.

#include <QString>

#include <optional>

// The image file name for a model as the meter reports it, from its application or from its
// bootloader; none for any other model.
std::optional<QString> image_name_for_model(const QString& model);

// The version an image's file name gives: "3.16" of "KLD540C_3.16.bin"; none when it gives none.
std::optional<QString> image_version(const QString& file_name);

// The path of an image in a folder, with the platform's separator.
QString image_path(const QString& folder, const QString& name);

// The largest image sent. The bootloader's messages carry no address, so the meter's room for its
// application is not known here: the bound is two and a half times the largest image the meters
// take (108,556 bytes), a transfer of about eight minutes at 9600 baud. Anything larger is not an
// image for these meters, and is refused before its whole length is read.
inline constexpr qint64 MAX_IMAGE_BYTES = 256 * 1024;

// An image read whole, once, and checked: the bytes checked are the bytes sent.
struct FirmwareImage {
    QByteArray bytes;
    // What makes it unusable, in words for the operator naming the file and the rule; empty when
    // it can be sent.
    QString problem;
};

// The image must be a readable regular file (or a link to one) of at least one block and at most
// MAX_IMAGE_BYTES, a whole number of 4-byte units, and the same length when read as when checked.
FirmwareImage read_image(const QString& path);
