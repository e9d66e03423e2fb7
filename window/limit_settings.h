#pragma once
// Each test object's limit setting, and the one for all objects, kept in the user's settings in a
// group of their own by description. An object without a setting of its own takes the one for all
// objects; a value that is no setting (a settings file edited by hand) counts as none.

#include "review/limit_setting.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QSettings;

class LimitSettings {
public:
    // `file`: an INI file of these settings; empty for the user's own.
    explicit LimitSettings(const QString& file = {});
    ~LimitSettings();

    LimitSetting for_all() const;
    void set_for_all(const LimitSetting& setting);
    std::optional<LimitSetting> own(const QString& description) const;
    // None: the object takes the one for all objects again.
    void set_own(const QString& description, const std::optional<LimitSetting>& setting);
    LimitSetting of(const QString& description) const { return own(description).value_or(for_all()); }
    // What these objects are judged by, read now, for a thread that must not read the settings.
    ObjectSettings of_each(const QStringList& descriptions) const;

private:
    std::optional<LimitSetting> read(const QString& key) const;

    std::unique_ptr<QSettings> settings_;
};
