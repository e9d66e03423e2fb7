// Which image an upgrade would send, and which images it refuses before touching the meter.

#include "upgrade/image_choice.h"

#include "testbed/firmware_image.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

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

TEST(ImageProblem, OnlyAReadableNonEmptyImageOfWholeFourByteUnitsPasses)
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
        {"half-word.bin", 12, nullptr},
        {"missing.bin", -1, "does not exist"},
        {"empty.bin", 0, "is empty"},
        {"odd.bin", 10, "is 10 bytes long, not a whole number of 4-byte units"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(c.name);
        if (c.size >= 0)
            write_image_file(path, made_up_image(static_cast<std::size_t>(c.size)));
        const auto problem = image_problem(path);
        if (!c.problem) {
            EXPECT_FALSE(problem) << problem->toStdString();
            continue;
        }
        ASSERT_TRUE(problem);
        EXPECT_TRUE(problem->contains(path));
        EXPECT_TRUE(problem->contains(c.problem)) << problem->toStdString();
    }
    EXPECT_TRUE(image_problem(folder.path()).value_or("").contains("is not a file"));
}

}
