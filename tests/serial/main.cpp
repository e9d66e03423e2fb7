#include <gtest/gtest.h>

#include <QCoreApplication>

// Qt's serial port wants an application object on the thread that uses it.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
