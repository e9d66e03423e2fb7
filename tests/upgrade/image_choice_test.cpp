// Which image an upgrade would send, and which images it refuses before touching the meter.

#include "testbed/firmware_image.h"
#include "upgrade/image_choice.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

TEST(ImageChoice, ByTheStartOfTheModel)
{
    struct Case {
        const char* model;
        const char* image;  // null: none
    };
    const Case cases[] = {
        {"KLD-540C", "KLD540C_3.16.bin"},
        {"KLD540CL", "KLD540C_3.16.bin"},
        {"KLD-563C", "KLD563C_1.2.14.bin"},
        {"KLD563CL", "KLD563C_1.2.14.bin"},
        {"KLD-540C rev B", "KLD540C_3.16.bin"},
        {"kld-540c", nullptr},
        {"KLD-541C", nullptr},
        {"KLD-54", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        const auto image = image_name_for_model(QString::fromLatin1(c.model));
        if (c.image)
            EXPECT_EQ(image, QString::fromLatin1(c.image));
        else
            EXPECT_FALSE(image);
    }
}

TEST(ReadImage, OnlyARegularFileOfWholeFourByteUnitsFromOneBlockToTheBoundIsSent)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct Case {
        const char* name;
        std::ptrdiff_t size;  // -1: no file
        const char* problem;  // null: none
    };
    const Case cases[] = {
        {"good.bin", 8192, nullptr},
        {"one-block.bin", 32, nullptr},
        {"largest.bin", MAX_IMAGE_BYTES, nullptr},
        {"missing.bin", -1, "does not exist"},
        {"empty.bin", 0, "is empty"},
        {"half-block.bin", 12, "is 12 bytes long, less than one 32-byte block"},
        {"too-large.bin", MAX_IMAGE_BYTES + 4, "is 262148 bytes long, more than the 262144 bytes"},
        {"odd.bin", 8190, "is 8190 bytes long, not a whole number of 4-byte units"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(c.name);
        const Bytes written = c.size >= 0 ? made_up_image(static_cast<std::size_t>(c.size)) : Bytes();
        if (c.size >= 0)
            write_image_file(path, written);
        const FirmwareImage image = read_image(path);
        if (!c.problem) {
            EXPECT_TRUE(image.problem.isEmpty()) << image.problem.toStdString();
            EXPECT_EQ(image.bytes, QByteArray(reinterpret_cast<const char*>(written.data()), c.size));
            continue;
        }
        EXPECT_TRUE(image.bytes.isEmpty());
        EXPECT_TRUE(image.problem.contains(path));
        EXPECT_TRUE(image.problem.contains(c.problem)) << image.problem.toStdString();
    }
}

// A folder is no file.
TEST(ReadImage, RefusesAFolder)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EXPECT_TRUE(read_image(folder.path()).problem.contains("is not a file"));
}

#ifndef Q_OS_WIN
// A link to a file too large is refused by the size of its target, before any of it is read, and
// a pipe that would never end is no file. (A Windows link is a shortcut file; Windows has no such
// pipe in a folder.)
TEST(ReadImage, RefusesALinkToAHugeFileAndAPipeBeforeReadingThem)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString large = folder.filePath("large.bin");
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Sparse: no disk space is taken.
        ASSERT_TRUE(file.resize(qint64{2} << 30));
    }
    const QString link = folder.filePath("KLD540C_3.16.bin");
    ASSERT_TRUE(QFile::link(large, link));
    const FirmwareImage linked = read_image(link);
    EXPECT_TRUE(linked.problem.contains("is 2147483648 bytes long, more than")) << linked.problem.toStdString();

    const QString pipe = folder.filePath("pipe.bin");
    ASSERT_EQ(mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    EXPECT_TRUE(read_image(pipe).problem.contains("is not a file"));
}
#endif

}

namespace {
TEST(ImageVersion, IsTheNumbersAfterTheLastUnderscoreOfABinFile)
{
    struct Case {
        const char* name;
        std::optional<QString> version;
    };
    const Case cases[] = {
        {"KLD540C_3.16.bin", QStringLiteral("3.16")},
        {"KLD563C_1.2.14.BIN", QStringLiteral("1.2.14")},
        {"made-up.bin", std::nullopt},
        {"KLD540C_3.bin", std::nullopt},
        {"KLD540C_3..16.bin", std::nullopt},
        {"KLD540C_3.16b.bin", std::nullopt},
        {"KLD540C_3.16.hex", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(image_version(QString::fromLatin1(c.name)), c.version) << c.name;
}
}
