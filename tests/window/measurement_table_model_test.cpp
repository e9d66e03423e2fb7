// The table model under Qt's model tester, and the hashed duplicate test against a scan of every row.

#include "window/intake.h"
#include "window/measurement_table_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include <random>

namespace {

RowTexts row_at(int second, const QString& resistance = "1.00E+05")
{
    return {QString("2024-03-01 09:00:%1").arg(second, 2, 10, QChar('0')), resistance, "15", "10"};
}

bool scan_every_row(const MeasurementTableModel& model, const RowTexts& item)
{
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.data(model.index(row, MeasurementTableModel::Time)).toString() == item[0])
            return true;
    return false;
}

TEST(MeasurementTableModel, PassesTheModelTester)
{
    MeasurementTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int second = 0; second < 5; ++second)
        model.append_row(row_at(second));
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.data(model.index(4, MeasurementTableModel::Data)).toString(), "1.00E+05");
    EXPECT_FALSE(model.data(model.index(4, MeasurementTableModel::Blank1)).isValid());
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    model.append_row(row_at(1));
    EXPECT_EQ(model.rowCount(), 1);
}

TEST(MeasurementTableModel, TheDuplicateTestAgreesWithAScanOfEveryRow)
{
    MeasurementTableModel model;
    std::mt19937 random(540);
    std::uniform_int_distribution<int> second(0, 59);
    std::uniform_int_distribution<int> action(0, 99);
    int agreed_present = 0;
    for (int step = 0; step < 5000; ++step) {
        const RowTexts candidate = row_at(second(random), QString::number(step));
        const bool found = item_exists(model, candidate);
        ASSERT_EQ(found, scan_every_row(model, candidate)) << "step " << step;
        agreed_present += found;
        if (action(random) == 0)
            model.clear();
        else if (!found)
            model.append_row(candidate);
    }
    EXPECT_GT(agreed_present, 0);
}

}
