// Where an installed program and one run from its build tree look for firmware images and the
// Calc plugin.

#include "packaging/program_layout.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

namespace {

TEST(ProgramLayout, InstalledWhenOutsideTheBuildTreeOrWithItsDataBesideIt)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir top(root.path());
    for (const char* folder : {"build/window", "build/stage/bin", "build/stage/share/tesmar-connect", "opt/x/bin",
             "usr/bin", "build-other/window"})
        ASSERT_TRUE(top.mkpath(QString::fromLatin1(folder)));
    struct Case {
        const char* program_folder;
        ProgramLayout layout;
    };
    const Case cases[] = {
        {"build/window", ProgramLayout::build_tree},
        // cmake --install build --prefix build/stage
        {"build/stage/bin", ProgramLayout::installed},
        // installed without its data folder: still never the build tree or the working folder
        {"opt/x/bin", ProgramLayout::installed},
        {"usr/bin", ProgramLayout::installed},
        // a folder whose name only starts like the build root's
        {"build-other/window", ProgramLayout::installed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program_folder);
        EXPECT_EQ(program_layout(top.filePath(QString::fromLatin1(c.program_folder)), top.filePath("build")), c.layout);
    }
}

TEST(ProgramLayout, FromTheBuildTreeTheWorkingFolderAndTheBuildPluginsComeFirst)
{
    ASSERT_EQ(this_program_layout(), ProgramLayout::build_tree);
    EXPECT_EQ(firmware_folder(), QDir::toNativeSeparators(QDir::current().absoluteFilePath("firmware")));
    const QStringList folders = plugin_folders();
    ASSERT_EQ(folders.size(), 2);
    EXPECT_TRUE(folders.front().endsWith("/plugins")) << folders.front().toStdString();
    EXPECT_EQ(folders.back(), QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../lib/tesmar-connect"));
}

}
