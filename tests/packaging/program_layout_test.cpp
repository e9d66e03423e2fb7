// Where an installed program and one run from its build tree look for firmware images and the
// Calc plugin.

#include "packaging/program_layout.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

namespace {

TEST(ProgramLayout, InstalledWhenOutsideTheBuildTreeOrWithItsFirmwareFolderBesideIt)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir top(root.path());
    // cmake --install build --prefix build/stage, in this platform's layout
    const QString staged = QDir::cleanPath(QStringLiteral("build/stage/" TESMAR_INSTALL_BIN_DIR));
    for (const QString& folder :
        {QStringLiteral("build/window"), QDir::cleanPath(staged + "/" TESMAR_FIRMWARE_FROM_PROGRAM),
            QStringLiteral("opt/x/bin"), QStringLiteral("usr/bin"), QStringLiteral("build-other/window")})
        ASSERT_TRUE(top.mkpath(folder));
    struct Case {
        QString program_folder;
        ProgramLayout layout;
    };
    const Case cases[] = {
        {"build/window", ProgramLayout::build_tree},
        {staged, ProgramLayout::installed},
        // installed without its firmware folder: still never the build tree or the working folder
        {"opt/x/bin", ProgramLayout::installed},
        {"usr/bin", ProgramLayout::installed},
        // a folder whose name only starts like the build root's
        {"build-other/window", ProgramLayout::installed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program_folder.toStdString());
        EXPECT_EQ(program_layout(top.filePath(c.program_folder), top.filePath("build")), c.layout);
    }
}

TEST(ProgramLayout, FromTheBuildTreeTheWorkingFolderAndTheBuildPluginsComeFirst)
{
    ASSERT_EQ(this_program_layout(), ProgramLayout::build_tree);
    EXPECT_EQ(firmware_folder(), QDir::toNativeSeparators(QDir::current().absoluteFilePath("firmware")));
    const QStringList folders = plugin_folders();
    ASSERT_EQ(folders.size(), 2);
    EXPECT_TRUE(folders.front().endsWith("/plugins")) << folders.front().toStdString();
    EXPECT_EQ(folders.back(), QDir::cleanPath(QCoreApplication::applicationDirPath() + "/" TESMAR_PLUGIN_FROM_PROGRAM));
}

}
