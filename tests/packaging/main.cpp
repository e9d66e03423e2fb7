#include <gtest/gtest.h>

#include <QCoreApplication>

// Where the program finds its files depends on the folder of the running program.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
