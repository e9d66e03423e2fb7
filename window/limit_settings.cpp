#include "window/limit_settings.h"

#include <QSettings>
#include <QUrl>

namespace {

const QString ORGANIZATION = QStringLiteral("Tesmar");
const QString APPLICATION = QStringLiteral("Tesmar Connect");
const QString GROUP = QStringLiteral("Review limits/");
const QString FOR_ALL = GROUP + QStringLiteral("all objects");
// A description may hold any character, "/" too, which a settings key would take for a group.
const QString OBJECTS = GROUP + QStringLiteral("objects/");

QString key_of(const QString& description)
{
    return OBJECTS
        + QString::fromLatin1(QUrl::toPercentEncoding(description.isEmpty() ? QStringLiteral(" ") : description));
}

}

LimitSettings::LimitSettings(const QString& file)
    : settings_(file.isEmpty() ? std::make_unique<QSettings>(ORGANIZATION, APPLICATION)
                               : std::make_unique<QSettings>(file, QSettings::IniFormat))
{
}

LimitSettings::~LimitSettings() = default;

std::optional<LimitSetting> LimitSettings::read(const QString& key) const
{
    const QVariant value = settings_->value(key);
    if (!value.isValid())
        return std::nullopt;
    return read_stored_setting(value.toString());
}

LimitSetting LimitSettings::for_all() const { return read(FOR_ALL).value_or(LimitSetting{}); }

void LimitSettings::set_for_all(const LimitSetting& setting) { settings_->setValue(FOR_ALL, stored_setting(setting)); }

std::optional<LimitSetting> LimitSettings::own(const QString& description) const { return read(key_of(description)); }

void LimitSettings::set_own(const QString& description, const std::optional<LimitSetting>& setting)
{
    if (setting)
        settings_->setValue(key_of(description), stored_setting(*setting));
    else
        settings_->remove(key_of(description));
}

ObjectSettings LimitSettings::of_each(const QStringList& descriptions) const
{
    ObjectSettings settings{{}, for_all()};
    for (const QString& description : descriptions)
        settings.by_description.emplace(description, of(description));
    return settings;
}
