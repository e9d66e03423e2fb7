// The rows "Copy to Excel" takes while streaming. A row older than the one above it is where
// older measurements came in below newer ones, and the copy takes only the rows from there on. The
// count adds all rows above every such drop, those left out for an earlier drop included: the
// program has always counted so, and the cases show where a second drop leaves out rows below the
// first one, or every row.

#include "export/copy_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
    const char* name;
    // The table's date-and-time column, top to bottom.
    QStringList rows;
    std::vector<std::string> copied;
};

// As plain strings, which a failure prints as text.
std::vector<std::string> copied_rows(const QStringList& rows)
{
    std::vector<std::string> copied;
    for (const QString& row : rows.mid(leading_rows_to_skip(rows)))
        copied.push_back(row.toStdString());
    return copied;
}

TEST(CopyRows, EveryDropInDateAddsTheRowsAboveIt)
{
    const Case cases[] = {
        {"no rows", {}, {}},
        {"in order", {"2024-03-01 10:00:00", "2024-03-01 10:05:00", "2024-03-01 10:06:00"},
            {"2024-03-01 10:00:00", "2024-03-01 10:05:00", "2024-03-01 10:06:00"}},
        {"a drop at the third row leaves out the two above it",
            {"2024-03-01 10:00:00", "2024-03-01 10:05:00", "2024-03-01 09:00:00", "2024-03-01 09:10:00"},
            {"2024-03-01 09:00:00", "2024-03-01 09:10:00"}},
        {"drops at rows 3 and 5 leave out 2 + 4 rows: all six",
            {"2024-03-01 10:00:00", "2024-03-01 10:05:00", "2024-03-01 09:00:00", "2024-03-01 09:10:00",
                "2024-03-01 08:00:00", "2024-03-01 08:30:00"},
            {}},
        {"the same date twice is no drop", {"2024-03-01 10:00:00", "2024-03-01 10:00:00", "2024-03-01 10:01:00"},
            {"2024-03-01 10:00:00", "2024-03-01 10:00:00", "2024-03-01 10:01:00"}},
        {"a drop of one second", {"2024-03-01 10:00:01", "2024-03-01 10:00:00"}, {"2024-03-01 10:00:00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(copied_rows(c.rows), c.copied);
    }
}

TEST(CopyRows, DatesCompareByYearMonthAndDayBeforeTheTime)
{
    const Case cases[] = {
        {"a new year", {"2023-12-31 23:59:59", "2024-01-01 00:00:00", "2023-12-31 23:59:59"}, {"2023-12-31 23:59:59"}},
        {"a new month", {"2024-02-01 00:00:00", "2024-01-31 12:00:00"}, {"2024-01-31 12:00:00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(copied_rows(c.rows), c.copied);
    }
}

}
