#include "demo/made_up_firmware.h"

#include "testbed/firmware_image.h"
#include "upgrade/image_choice.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>

namespace {
constexpr std::size_t MADE_UP_IMAGE_SIZE = 107464;

// "KLD540C_3.16.bin" carries "3.16", "KLD563C_1.2.14.bin" "1.2.14".
std::string version_in_image_name(const QString& name)
{
    return QFileInfo(name).completeBaseName().section(QLatin1Char('_'), 1).toStdString();
}
}

MadeUpFirmware made_up_firmware(const MeterEmulator& meter)
{
    const Bytes model = meter.identity(MeterMode::application).model;
    const std::optional<QString> name = image_name_for_model(
        QString::fromLatin1(reinterpret_cast<const char*>(model.data()), static_cast<qsizetype>(model.size())));
    if (!name)
        throw std::logic_error("no firmware image is named for the emulated meter's model");
    return {*name, made_up_image(MADE_UP_IMAGE_SIZE), version_in_image_name(*name)};
}

QString write_made_up_firmware(const MadeUpFirmware& firmware, const QString& folder)
{
    const QString path = QDir(folder).filePath(firmware.name);
    const auto size = static_cast<qint64>(firmware.image.size());
    QSaveFile file(path);
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot make the folder " + folder.toStdString());
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char*>(firmware.image.data()), size) != size || !file.commit())
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
    return path;
}
