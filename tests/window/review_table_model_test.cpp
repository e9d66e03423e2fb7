// The review's table model under Qt's model tester: rows added in several lots keep the header
// block each came under.

#include "window/review_table_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

namespace {

ReviewMeasurement at_minute(int minute, std::int32_t block, double ohms = 2.5e9)
{
    return {Measurement{DateTime{2026, 12, 1, 10, minute, 0}, ohms, 60, 7}, block};
}

// One file's worth: a measurement before any header block, then two blocks.
ReviewData one_file(const QString& file, int first_minute)
{
    ReviewData data;
    data.blocks = {{file, "Motor 4 before rewind", "2026-12-01 10:00:00"}, {file, "", "2026-12-01 11:00:00"}};
    data.measurements = {at_minute(first_minute, ReviewMeasurement::NO_BLOCK), at_minute(first_minute + 1, 0),
        at_minute(first_minute + 2, 1, 0.5)};
    data.skipped = {{file, 3, {}}};
    return data;
}

QString cell(const ReviewTableModel& model, int row, ReviewTableModel::Column column)
{
    return model.data(model.index(row, column)).toString();
}

TEST(ReviewTableModel, RowsAddedInLotsKeepTheirBlocks)
{
    ReviewTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.add(one_file("Backup 2026-12-01.csv", 0)), 0U);
    EXPECT_EQ(model.add(one_file("Backup 2026-12-02.csv", 10)), 3U);
    ASSERT_EQ(model.rowCount(), 6);
    EXPECT_EQ(model.columnCount(), ReviewTableModel::COLUMN_COUNT);

    struct Row {
        int row;
        const char* date_time;
        const char* resistance;
        const char* description;
        const char* recorded_on;
    };
    for (const Row& expected : {
             Row{0, "2026-12-01 10:00:00", "2.50E+09", "", ""},
             Row{1, "2026-12-01 10:01:00", "2.50E+09", "Motor 4 before rewind", "2026-12-01 10:00:00"},
             Row{2, "2026-12-01 10:02:00", "5.00E-01", "", "2026-12-01 11:00:00"},
             Row{3, "2026-12-01 10:10:00", "2.50E+09", "", ""},
             Row{4, "2026-12-01 10:11:00", "2.50E+09", "Motor 4 before rewind", "2026-12-01 10:00:00"},
             Row{5, "2026-12-01 10:12:00", "5.00E-01", "", "2026-12-01 11:00:00"},
         }) {
        SCOPED_TRACE(expected.row);
        EXPECT_EQ(cell(model, expected.row, ReviewTableModel::DateTime), expected.date_time);
        EXPECT_EQ(cell(model, expected.row, ReviewTableModel::Resistance), expected.resistance);
        EXPECT_EQ(cell(model, expected.row, ReviewTableModel::Period), "60");
        EXPECT_EQ(cell(model, expected.row, ReviewTableModel::Voltage), "100");
        EXPECT_EQ(cell(model, expected.row, ReviewTableModel::Description), expected.description);
        EXPECT_EQ(cell(model, expected.row, ReviewTableModel::RecordedOn), expected.recorded_on);
    }
    // The second lot's rows point at its own blocks, which now follow the first lot's.
    const ReviewData& data = model.review_data();
    ASSERT_EQ(data.blocks.size(), 4U);
    EXPECT_EQ(data.measurements[4].block, 2);
    EXPECT_EQ(data.blocks[2].file, "Backup 2026-12-02.csv");
    EXPECT_EQ(data.skipped.size(), 2U);

    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.review_data().blocks.empty());
    EXPECT_EQ(model.add(one_file("Backup 2026-12-03.csv", 20)), 0U);
    EXPECT_EQ(model.rowCount(), 3);
}

TEST(ReviewTableModel, ALotWithoutMeasurementsAddsNoRowButKeepsWhatWasLeftOut)
{
    ReviewTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ReviewData nothing_read;
    nothing_read.unreadable = {{"Backup 2026-12-04.csv", "Permission denied"}};
    EXPECT_EQ(model.add(nothing_read), 0U);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.review_data().unreadable.size(), 1U);
}

}
