#include "resources/icon_file.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

// Widget tests run on the offscreen platform unless told otherwise.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    // The review's limits are kept in the settings: the tests' go where the user's are not.
    QStandardPaths::setTestModeEnabled(true);
    const int result = RUN_ALL_TESTS();
    // The program removes its icon file only as it kills itself.
    program_icon_file().remove();
    return result;
}
