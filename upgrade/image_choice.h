#pragma once
// Which firmware image an upgrade sends, where it lies, and whether it can be sent at all.

#include <QString>

#include <optional>

// The image file name for a model as the meter reports it, from its application or from its
// bootloader; none for any other model.
std::optional<QString> image_name_for_model(const QString& model);

// The path of an image in a folder, with the platform's separator.
QString image_path(const QString& folder, const QString& name);

// What makes the image unusable, in words for the operator, or nothing when it can be sent: it
// must exist, be readable, not be empty and be a whole number of 4-byte units.
std::optional<QString> image_problem(const QString& path);
