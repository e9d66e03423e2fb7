#include "link/device_fingerprint.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

void make_file(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(DeviceFingerprint, ChangesOnlyWhenATtyNodeComesGoesOrIsReplaced)
{
    QTemporaryDir dev;
    ASSERT_TRUE(dev.isValid());
    const QByteArray folder = dev.path().toLocal8Bit();
    make_file(dev.filePath("ttyS0"));
    const auto before = serial_device_fingerprint(folder.constData());
    ASSERT_TRUE(before);

    make_file(dev.filePath("null"));
    EXPECT_EQ(serial_device_fingerprint(folder.constData()), before);

    make_file(dev.filePath("ttyUSB0"));
    const auto plugged = serial_device_fingerprint(folder.constData());
    EXPECT_NE(plugged, before);

    // Pulled out and plugged in again between two looks: same name, new node.
    const QString moved = dev.filePath("keep");
    make_file(moved);
    ASSERT_TRUE(QFile::remove(dev.filePath("ttyUSB0")));
    ASSERT_TRUE(QFile::rename(moved, dev.filePath("ttyUSB0")));
    EXPECT_NE(serial_device_fingerprint(folder.constData()), plugged);

    ASSERT_TRUE(QFile::remove(dev.filePath("ttyUSB0")));
    EXPECT_NE(serial_device_fingerprint(folder.constData()), plugged);
}

TEST(DeviceFingerprint, NothingWithoutTheFolder) { EXPECT_FALSE(serial_device_fingerprint("/no/such/folder")); }

}
