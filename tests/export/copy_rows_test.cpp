// The rows "Copy to Excel" leaves out while streaming: every drop in date adds all rows above it.

#include "export/copy_rows.h"

#include <gtest/gtest.h>

namespace {
TEST(CopyRows, EveryDropInDateAddsTheRowsAboveIt)
{
    struct Case {
        const char* name;
        QStringList times;
        int skip;
    };
    const Case cases[] = {
        {"no rows", {}, 0},
        {"in order", {"10:00:00", "10:05:00", "10:06:00"}, 0},
        {"a drop at the third row", {"10:00:00", "10:05:00", "09:00:00", "09:10:00"}, 2},
        {"drops at rows 3 and 5", {"10:00:00", "10:05:00", "09:00:00", "09:10:00", "08:00:00", "08:30:00"}, 6},
        {"the same date twice is no drop", {"10:00:00", "10:00:00", "10:01:00"}, 0},
        {"a drop of one second", {"10:00:01", "10:00:00"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList date_times;
        for (const QString& time : c.times)
            date_times << QStringLiteral("2024-03-01 ") + time;
        EXPECT_EQ(leading_rows_to_skip(date_times), c.skip);
    }
}

TEST(CopyRows, DatesCompareByYearMonthAndDayBeforeTheTime)
{
    EXPECT_EQ(leading_rows_to_skip({"2023-12-31 23:59:59", "2024-01-01 00:00:00", "2023-12-31 23:59:59"}), 2);
    EXPECT_EQ(leading_rows_to_skip({"2024-02-01 00:00:00", "2024-01-31 12:00:00"}), 1);
}
}
