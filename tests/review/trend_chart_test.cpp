// The plot: its resistance scale, one series per test voltage, finding and marking measurements,
// and its pictures.

#include "testbed/windows_skip.h"
#include "review/chart_picture.h"
#include "review/trend_chart.h"

#include <gtest/gtest.h>

#include <QCategoryAxis>
#include <QCoreApplication>
#include <QDateTimeAxis>
#include <QFile>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLineSeries>
#include <QTemporaryDir>

#include <optional>
#include <vector>

namespace {

const QString OHM = QStringLiteral("\u03A9");

std::uint8_t code_of(const char* voltage_text)
{
    for (std::size_t code = 0; code < voltages.size(); ++code)
        if (std::string_view(voltages[code].text) == voltage_text)
            return static_cast<std::uint8_t>(code);
    throw std::invalid_argument(voltage_text);
}

ReviewMeasurement taken(int minute, double ohms, const char* voltage_text = "100", std::int32_t block = 0)
{
    return {{{2026, 12, 1, 10, minute, 0}, ohms, 60, code_of(voltage_text)}, block};
}

ReviewData data_of(std::vector<ReviewMeasurement> measurements)
{
    ReviewData data;
    data.blocks.push_back({"Backup 2026-12-01.csv", "Motor 4 after rewind", "2026-12-01 11:00:00"});
    data.measurements = std::move(measurements);
    return data;
}

// The chart laid out at a window's size, as a view shows it.
class ShownChart : public testing::Test {
protected:
    ShownChart() { scene.addItem(chart); }

    // The chart reads the measurements it shows from their data, which the fixture keeps.
    void show(const ReviewData& data, QSizeF size = {900, 600})
    {
        shown_data = data;
        chart->setGeometry(QRectF(QPointF(0, 0), size));
        chart->show_measurements(shown_data);
        lay_out();
    }

    // As the event loop would: the chart fits its labels to the plot area once laid out.
    void lay_out()
    {
        for (int pass = 0; pass < 2; ++pass) {
            QCoreApplication::sendPostedEvents();
            chart->layout()->activate();
        }
    }

    QPointF position_of(std::size_t point, const char* voltage_text)
    {
        QLineSeries* series = chart->voltage_series(code_of(voltage_text));
        return chart->mapToPosition(series->at(static_cast<int>(point)), series);
    }

    ReviewData shown_data;
    QGraphicsScene scene;
    TrendChart* chart = new TrendChart;  // the scene owns it
};

std::vector<qreal> end_values(QCategoryAxis* axis)
{
    std::vector<qreal> values;
    for (const QString& label : axis->categoriesLabels())
        values.push_back(axis->endValue(label));
    return values;
}

TEST(ResistanceText, HasAnEngineeringPrefixAndThreeDigitsAtMost)
{
    struct Case {
        double ohms;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 "},
        {1e-3, "1 m"},
        {1.5e-6, "1.5 \u00B5"},
        {470e3, "470 k"},
        {1.23e6, "1.23 M"},
        {1.2345e6, "1.23 M"},
        {999.6e3, "1 M"},
        {999.4, "999 "},
        {1e13, "10 T"},
        {5e15, "5 P"},
        {2e18, "2000 P"},
    };
    const QLocale c_locale = QLocale::c();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ohms);
        EXPECT_EQ(ohms_with_prefix(c.ohms, c_locale), QString::fromUtf8(c.text) + OHM);
    }
    EXPECT_EQ(ohms_with_prefix(1.23e6, QLocale(QLocale::German)), QStringLiteral("1,23 M") + OHM);
}

// A zoom inside a decade gets labels of its own, none outside the view.
TEST(ResistanceScale, AZoomedViewIsLabelledWithinItsRange)
{
    struct Case {
        const char* view;
        double low, high;
        QStringList labels;
    };
    const Case cases[] = {
        {"three decades", 2.5, 6.2, {"1 k", "10 k", "100 k", "1 M"}},
        {"within a decade", 9.1, 9.9, {"2 G", "5 G"}},
        {"between 2 and 5", 9.35, 9.6, {"2.24 G", "3.98 G"}},
        {"across one decade", 8.9, 9.2, {"794 M", "1 G", "1.58 G"}},
    };
    const ResistanceScale scale({1.0e3, 1.0e10, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        QStringList labels;
        for (const ScaleMark& mark : scale.marks_within(c.low, c.high, QLocale::c())) {
            EXPECT_GE(mark.at, c.low);
            EXPECT_LE(mark.at, c.high);
            labels << mark.label.chopped(OHM.size());
        }
        EXPECT_EQ(labels, c.labels);
    }
}

TEST_F(ShownChart, TheResistanceAxisLabelsEachDecadeFromOneMilliohmToTenTeraohmsWhereThereIsRoom)
{
    show(data_of({taken(0, 1e-3), taken(1, 4.7e5), taken(2, 1e13)}), {900, 1000});
    QCategoryAxis* axis = chart->resistance_axis();

    QStringList labels;
    for (const char* label : {"1 m", "10 m", "100 m", "1 ", "10 ", "100 ", "1 k", "10 k", "100 k", "1 M", "10 M",
             "100 M", "1 G", "10 G", "100 G", "1 T", "10 T"})
        labels << label + OHM;
    EXPECT_EQ(axis->categoriesLabels(), labels);
    std::vector<qreal> decades;
    for (int decade = -3; decade <= 13; ++decade)
        decades.push_back(decade);
    EXPECT_EQ(end_values(axis), decades);
    EXPECT_LT(axis->min(), -3);
    EXPECT_GT(axis->max(), 13);
    // Points stand at log10 of their resistance.
    QLineSeries* series = chart->voltage_series(code_of("100"));
    ASSERT_EQ(series->count(), 3);
    EXPECT_NEAR(series->at(0).y(), -3, 1e-9);
    EXPECT_NEAR(series->at(1).y(), std::log10(4.7e5), 1e-9);
    EXPECT_NEAR(series->at(2).y(), 13, 1e-9);
}

TEST_F(ShownChart, ALowPlotLabelsEveryThirdDecadeAndAllAgainWhenMadeTaller)
{
    show(data_of({taken(0, 1e-3), taken(1, 0), taken(2, 1e13)}), {900, 450});
    QCategoryAxis* axis = chart->resistance_axis();
    EXPECT_EQ(axis->categoriesLabels(),
        (QStringList{
            "0 " + OHM, "1 m" + OHM, "1 " + OHM, "1 k" + OHM, "1 M" + OHM, "1 G" + OHM, "1 T" + OHM, "1 P" + OHM}));
    EXPECT_EQ(end_values(axis), (std::vector<qreal>{-6, -3, 0, 3, 6, 9, 12, 15}));
    EXPECT_EQ(chart->voltage_series(code_of("100"))->at(1).y(), -6);

    chart->highlight({1});
    chart->setGeometry(0, 0, 900, 1200);
    lay_out();
    EXPECT_EQ(axis->categoriesLabels().size(), 18);
    EXPECT_EQ(axis->categoriesLabels().front(), "0 " + OHM);
    EXPECT_EQ(chart->voltage_series(code_of("100"))->at(1).y(), -4);
    // The points placed again keep their marks.
    EXPECT_EQ(chart->voltage_series(code_of("100"))->selectedPoints(), QList<int>{1});
}

TEST_F(ShownChart, ZeroOhmsHasARowOfItsOwnBelowTheLowestDecade)
{
    show(data_of({taken(0, 0), taken(1, 2e3), taken(2, 5e4)}));
    QCategoryAxis* axis = chart->resistance_axis();

    EXPECT_EQ(axis->categoriesLabels(), (QStringList{"0 " + OHM, "1 k" + OHM, "10 k" + OHM, "100 k" + OHM}));
    EXPECT_EQ(end_values(axis), (std::vector<qreal>{2, 3, 4, 5}));
    EXPECT_EQ(chart->voltage_series(code_of("100"))->at(0).y(), 2);
    EXPECT_LT(axis->min(), 2);
}

// The measurements and a little room on either side, out to whole units: ticks every 10, 15 or
// 30 minutes from 10:00 to 11:00, as many as the labels have room for.
TEST_F(ShownChart, TheTimeAxisSpansTheMeasurementsFromAndToWholeUnits)
{
    show(data_of({taken(30, 1e6), taken(10, 1e6), taken(50, 1e6)}));
    EXPECT_EQ(chart->time_axis()->min(), QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
    EXPECT_EQ(chart->time_axis()->max(), QDateTime(QDate(2026, 12, 1), QTime(11, 0)));
    const int intervals = chart->time_axis()->tickCount() - 1;
    ASSERT_GE(intervals, 2);
    EXPECT_EQ(60 % intervals, 0);
    EXPECT_EQ(60 / intervals % 5, 0);
}

// The labels drawn, in the chart's locale: months in German for half a year of tests.
TEST_F(ShownChart, WritesTheTimeLabelsInItsLocale)
{
    SKIP_ON_WINDOWS("the step between month labels follows the widths of the font drawn with: under Wine's fonts "
                    "every second month was labelled");
    chart->setLocale(QLocale(QLocale::German, QLocale::Germany));
    ReviewData data = data_of({});
    for (int month = 6; month <= 11; ++month)
        data.measurements.push_back({{{2026, month, 15, 10, 0, 0}, 1e9, 60, code_of("100")}, 0});
    show(data);
    QStringList texts;
    for (QGraphicsItem* item : scene.items())
        if (auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(item))
            texts << text->toPlainText();
    for (const char* label : {"Juni 2026", "Sept. 2026", "Dez. 2026"})
        EXPECT_TRUE(texts.contains(label)) << label << " not in " << texts.join(", ").toStdString();
}

TEST_F(ShownChart, HasOneSeriesPerVoltageLowestFirstNamedInTheLegend)
{
    show(data_of({taken(0, 1e6, "100"), taken(1, 2e6, "10"), taken(2, 3e6, "100"), taken(3, 4e6, "0.0001")}));

    QStringList names;
    std::vector<int> counts;
    for (QAbstractSeries* series : chart->series()) {
        names << series->name();
        counts.push_back(static_cast<QLineSeries*>(series)->count());
    }
    EXPECT_EQ(names, (QStringList{"0.0001 V", "10 V", "100 V"}));
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(chart->voltage_series(code_of("1")), nullptr);
}

TEST(TrendChart, NamesVoltagesInTheLocalesDigits)
{
    TrendChart chart;
    chart.setLocale(QLocale(QLocale::German));
    const ReviewData data = data_of({taken(0, 1e6, "0.0001")});
    chart.show_measurements(data);
    EXPECT_EQ(chart.series().front()->name(), "0,0001 V");
}

TEST_F(ShownChart, FindsTheMeasurementUnderThePointerAndMarksChosenOnes)
{
    // Listed out of time order, so a measurement's point is not at its index.
    show(data_of({taken(40, 1e6, "100"), taken(0, 1e3, "10"), taken(20, 1e9, "100"), taken(30, 0, "10")}));

    EXPECT_EQ(chart->measurement_at(position_of(0, "100")), 2u);
    EXPECT_EQ(chart->measurement_at(position_of(1, "100") + QPointF(3, -3)), 0u);
    EXPECT_EQ(chart->measurement_at(position_of(0, "10")), 1u);
    EXPECT_EQ(chart->measurement_at(position_of(1, "10")), 3u);
    EXPECT_EQ(chart->measurement_at(position_of(1, "100") + QPointF(20, 0)), std::nullopt);
    EXPECT_EQ(chart->measurement_at(QPointF(-5, -5)), std::nullopt);

    chart->highlight({0, 1});
    EXPECT_EQ(chart->voltage_series(code_of("100"))->selectedPoints(), QList<int>{1});
    EXPECT_EQ(chart->voltage_series(code_of("10"))->selectedPoints(), QList<int>{0});
    chart->highlight({3, 99});
    EXPECT_TRUE(chart->voltage_series(code_of("100"))->selectedPoints().isEmpty());
    EXPECT_EQ(chart->voltage_series(code_of("10"))->selectedPoints(), QList<int>{1});

    std::vector<std::size_t> clicked;
    QObject::connect(chart, &TrendChart::measurementClicked, [&](std::size_t index) { clicked.push_back(index); });
    QLineSeries* series = chart->voltage_series(code_of("100"));
    emit series->clicked(series->at(0));
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked.front(), 2u);
}

TEST_F(ShownChart, DescribesAMeasurementForThePointer)
{
    ReviewData data = data_of({taken(15, 1.23e6, "100"), taken(16, 470e3, "10", ReviewMeasurement::NO_BLOCK)});
    show(data);
    EXPECT_EQ(chart->describe(0), "1.23 M" + OHM + " at 100 V, 2026-12-01 10:15:00 \u2014 Motor 4 after rewind");
    EXPECT_EQ(chart->describe(1), "470 k" + OHM + " at 10 V, 2026-12-01 10:16:00");
}

TEST_F(ShownChart, AppendedMeasurementsGrowTheAxesAndKeepTheirIndexes)
{
    ReviewData data = data_of({taken(10, 1e3, "100"), taken(11, 1e4, "100")});
    show(data);
    data.measurements.push_back(taken(12, 1e8, "100"));
    chart->append_measurements(data, 2);
    EXPECT_EQ(chart->resistance_axis()->categoriesLabels().back(), "100 M" + OHM);
    EXPECT_EQ(chart->voltage_series(code_of("100"))->count(), 3);

    // A new voltage and a short: every point is placed again.
    data.measurements.push_back(taken(5, 0, "1"));
    chart->append_measurements(data, 3);
    chart->layout()->activate();
    EXPECT_EQ(chart->resistance_axis()->categoriesLabels().front(), "0 " + OHM);
    EXPECT_EQ(chart->series().size(), 2);
    EXPECT_LT(chart->time_axis()->min(), QDateTime(QDate(2026, 12, 1), QTime(10, 5)));
    EXPECT_EQ(chart->measurement_at(position_of(0, "1")), 3u);
    EXPECT_EQ(chart->measurement_at(position_of(2, "100")), 2u);
}

// A picture draws one point of a series per cell of its grid; each series has cells of its own.
TEST(ChartPicture, DrawsOnePointOfASeriesPerCellOfItsGrid)
{
    std::vector<ReviewMeasurement> hour;
    for (int minute = 0; minute < 60; ++minute)
        hour.push_back(taken(minute, minute % 2 == 0 ? 1e3 : 1e9, "100"));
    hour.push_back(taken(30, 1e3, "10"));
    const ReviewData data = data_of(hour);
    const auto drawn = [&data](std::optional<QSize> cells, const char* voltage_text) {
        TrendChart chart;
        if (cells)
            chart.draw_one_point_per_cell(*cells);
        chart.show_measurements(data);
        return chart.voltage_series(code_of(voltage_text))->count();
    };
    EXPECT_EQ(drawn(std::nullopt, "100"), 60);
    EXPECT_EQ(drawn(QSize(1, 1), "100"), 1);
    EXPECT_EQ(drawn(QSize(1, 2), "100"), 2) << "1 kOhm and 1 GOhm lie in the lower and the upper half";
    EXPECT_EQ(drawn(QSize(1, 1), "10"), 1);
    EXPECT_EQ(drawn(QSize(6000, 2), "100"), 60) << "a grid finer than the points leaves none out";
}

TEST(ChartPicture, SavesPngAndSvgAtTheSizeAsked)
{
    QTemporaryDir folder;
    const ReviewData data = data_of({taken(0, 1e-3), taken(1, 1e13, "10")});
    TrendChart chart;
    chart.show_measurements(data);

    const QString png = folder.filePath("trend.PNG");
    ASSERT_EQ(save_chart_picture(chart, png, QSize(800, 500)), QString());
    const QImage image(png);
    EXPECT_EQ(image.size(), QSize(800, 500));
    // Something besides the white background was drawn.
    EXPECT_NE(image.copy(100, 100, 600, 300).convertToFormat(QImage::Format_Mono).bits()[0], 0xFF);

    const QString svg = folder.filePath("trend.svg");
    ASSERT_EQ(save_chart_picture(chart, svg, QSize(800, 500)), QString());
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("<svg"));
    EXPECT_TRUE(text.contains("width=\"800\"") || text.contains("width=\"282.222mm\""));
    // The axis' labels are text, the prefix apart from the Ω where the font falls back for it.
    EXPECT_TRUE(text.contains(">1 m"));
    EXPECT_TRUE(text.contains(">1 P"));
    EXPECT_TRUE(text.contains(">" + OHM + "<"));
    // The points are drawn, not embedded as an image each; the chart keeps its images for the screen.
    EXPECT_FALSE(text.contains("<image"));
    EXPECT_TRUE(chart.marker_images());
}

TEST(ChartPicture, RefusesAnUnknownTypeAndReportsAFolderItCannotWrite)
{
    QTemporaryDir folder;
    TrendChart chart;
    const QString jpeg = folder.filePath("trend.jpg");
    EXPECT_EQ(
        save_chart_picture(chart, jpeg, QSize(100, 100)), jpeg + ": unknown picture type; name the file .png or .svg");
    EXPECT_FALSE(QFile::exists(jpeg));

    const QString nowhere = folder.filePath("missing/trend.png");
    EXPECT_TRUE(save_chart_picture(chart, nowhere, QSize(100, 100)).startsWith(nowhere + " could not be written: "));
}

}
