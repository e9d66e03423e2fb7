#include "upgrade/image_choice.h"

#include "upgrade/bootloader_frames.h"
#include "link/model_info.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <array>
#include <utility>

namespace {
struct ImageForModel {
    const char* model_prefix;
    const char* image_name;
};

// Applications report "KLD-540C" and "KLD-563C", their bootloaders "KLD540CL" and "KLD563CL",
// so a meter already in its bootloader is upgraded too. First match wins.
constexpr std::array<ImageForModel, 4> IMAGES_BY_MODEL{{
    {"KLD-540C", "KLD540C_3.16.bin"},
    {KLD540C_BOOTLOADER_MODEL, "KLD540C_3.16.bin"},
    {"KLD-563C", "KLD563C_1.2.14.bin"},
    {KLD563C_BOOTLOADER_MODEL, "KLD563C_1.2.14.bin"},
}};

// The image is sent in 4-byte units; a tail of another length would never reach the meter.
constexpr qint64 IMAGE_UNIT = 4;

std::optional<QString> size_problem(const QString& path, qint64 size)
{
    if (size == 0)
        return QStringLiteral("The firmware image %1 is empty.").arg(path);
    if (size < static_cast<qint64>(BLOCK_SIZE))
        return QStringLiteral("The firmware image %1 is %2 bytes long, less than one %3-byte block: it is not an "
                              "image for this meter.")
            .arg(path)
            .arg(size)
            .arg(BLOCK_SIZE);
    if (size > MAX_IMAGE_BYTES)
        return QStringLiteral("The firmware image %1 is %2 bytes long, more than the %3 bytes an image for these "
                              "meters can be: it is not an image for this meter.")
            .arg(path)
            .arg(size)
            .arg(MAX_IMAGE_BYTES);
    if (size % IMAGE_UNIT != 0)
        return QStringLiteral("The firmware image %1 is %2 bytes long, not a whole number of %3-byte units: it is "
                              "damaged or not an image for this meter.")
            .arg(path)
            .arg(size)
            .arg(IMAGE_UNIT);
    return std::nullopt;
}
}

std::optional<QString> image_name_for_model(const QString& model)
{
    for (const ImageForModel& row : IMAGES_BY_MODEL)
        if (model.startsWith(QLatin1String(row.model_prefix)))
            return QString::fromLatin1(row.image_name);
    return std::nullopt;
}

// Read by hand rather than by a regular expression: it runs on the upgrade's worker thread, and
// under Windows a thread that matched one (Qt keeps a stack per thread for it) left the process
// unable to end.
std::optional<QString> image_version(const QString& file_name)
{
    const QString suffix = QStringLiteral(".bin");
    if (!file_name.endsWith(suffix, Qt::CaseInsensitive))
        return std::nullopt;
    const QString stem = file_name.chopped(suffix.size());
    const qsizetype underscore = stem.lastIndexOf(QLatin1Char('_'));
    if (underscore < 0)
        return std::nullopt;
    const QString version = stem.mid(underscore + 1);
    const QStringList numbers = version.split(QLatin1Char('.'));
    if (numbers.size() < 2)
        return std::nullopt;
    for (const QString& number : numbers)
        if (number.isEmpty() || !std::all_of(number.begin(), number.end(), [](QChar c) {
                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
            }))
            return std::nullopt;
    return version;
}

QString image_path(const QString& folder, const QString& name)
{
    return QDir::toNativeSeparators(QDir(folder).filePath(name));
}

FirmwareImage read_image(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {{}, QStringLiteral("The firmware image %1 does not exist.").arg(path)};
    if (!info.isFile())
        return {{}, QStringLiteral("The firmware image %1 is not a file.").arg(path)};
    const qint64 size = info.size();
    if (const std::optional<QString> problem = size_problem(path, size))
        return {{}, *problem};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("The firmware image %1 cannot be read: %2.").arg(path, file.errorString())};
    // One byte more than checked shows a file that grew meanwhile.
    QByteArray bytes = file.read(size + 1);
    if (bytes.size() != size)
        return {{},
            QStringLiteral("The firmware image %1 changed while it was read (%2 bytes, then %3): read it again once "
                           "nothing writes it.")
                .arg(path)
                .arg(size)
                .arg(bytes.size())};
    return {std::move(bytes), {}};
}
