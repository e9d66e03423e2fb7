// The profile an office works on, found as the office finds it: the export counts an office as the
// user's own only when this matches the profile of its own environment.

#include "export/calc/office_process.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <map>
#include <string>

namespace {
TEST(OfficeProfile, IsFoundFromTheSettingOrTheEnvironmentAsTheOfficeFindsIt)
{
    QTemporaryDir home_folder, config_folder;
    ASSERT_TRUE(home_folder.isValid() && config_folder.isValid());
    const std::string home = home_folder.path().toStdString();
    const std::string config = config_folder.path().toStdString();
    struct Case {
        const char* name;
        std::string user_installation;
        std::map<std::string, std::string> environment;
        std::string profile;
    };
    const Case cases[] = {
        {"the default under HOME", "", {{"HOME", home}}, home + "/.config/libreoffice/4"},
        {"the default under XDG_CONFIG_HOME", "", {{"HOME", home}, {"XDG_CONFIG_HOME", config}},
            config + "/libreoffice/4"},
        {"an XDG_CONFIG_HOME that does not exist", "", {{"HOME", home}, {"XDG_CONFIG_HOME", home + "/none"}},
            home + "/.config/libreoffice/4"},
        {"a file URL with an escaped space and a trailing slash", "file:///tmp/my%20profile/", {{"HOME", home}},
            "/tmp/my profile"},
        {"a folder under $SYSUSERCONFIG", "$SYSUSERCONFIG/other", {{"HOME", home}}, home + "/.config/other"},
    };
    for (const auto& setting : cases) {
        SCOPED_TRACE(setting.name);
        const auto lookup = [&](const std::string& name) {
            const auto value = setting.environment.find(name);
            return value == setting.environment.end() ? std::string() : value->second;
        };
        EXPECT_EQ(office_profile_folder(setting.user_installation, lookup), setting.profile);
    }
}
}
