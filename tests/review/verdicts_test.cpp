// Limits as the operator types them, the verdict and the class of a measurement, and the
// statistics of a test object.

#include "tests/review/limits_reading_text.h"
#include "review/limits.h"
#include "review/object_statistics.h"
#include "review/resistance_classes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

TEST(Limits, ReadsLowDotDotHighAndRefusesWhatIsNoLimitWithTheReason)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"1e4..1e11", "1.00E+04..1.00E+11"},
        {"..1e9", "open..1.00E+09"},
        {"1e6..", "1.00E+06..open"},
        {"2.5e6..1E+09", "2.50E+06..1.00E+09"},
        {"470..470", "4.70E+02..4.70E+02"},
        {"1,5e4..1e9", "the lower limit '1,5e4' is not a number of ohms such as 1e4 or 2.5e6"},
        {"1e4..1e11x", "the upper limit '1e11x' is not a number of ohms such as 1e4 or 2.5e6"},
        {"inf..", "the lower limit 'inf' is not a number of ohms such as 1e4 or 2.5e6"},
        {"..nan", "the upper limit 'nan' is not a number of ohms such as 1e4 or 2.5e6"},
        {"1e400..", "the lower limit '1e400' is not a number of ohms such as 1e4 or 2.5e6"},
        {"0..1e9", "the lower limit '0' is not above 0 ohms"},
        {"..-5", "the upper limit '-5' is not above 0 ohms"},
        {"1e11..1e4", "the lower limit 1.00E+11 ohms is above the upper limit 1.00E+04 ohms"},
        {"..", "'..' names no limit: give a lower limit, an upper limit or both, as 1e4..1e11"},
        {"1e4", "'1e4' is not LOW..HIGH: write the limits in ohms as 1e4..1e11, ..1e9 or 1e6.."},
        {"1e4...1e11", "'1e4...1e11' is not LOW..HIGH: write the limits in ohms as 1e4..1e11, ..1e9 or 1e6.."},
        {"1e4..1e9..1e11", "'1e4..1e9..1e11' is not LOW..HIGH: write the limits in ohms as 1e4..1e11, ..1e9 or 1e6.."},
        {"", "'' is not LOW..HIGH: write the limits in ohms as 1e4..1e11, ..1e9 or 1e6.."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(reading_of(read_limits(QString::fromLatin1(c.text))), c.expected);
    }
}

TEST(Limits, RefusesLimitsTypedApartThatCannotHold)
{
    EXPECT_EQ(limits_problem({1e9, 1e6}), "the lower limit 1.00E+09 ohms is above the upper limit 1.00E+06 ohms");
    EXPECT_EQ(limits_problem({0.0, 1e6}), "the lower limit 0.00E+00 ohms is not above 0 ohms");
    EXPECT_EQ(limits_problem({{}, -1.0}), "the upper limit -1.00E+00 ohms is not above 0 ohms");
    EXPECT_EQ(limits_problem({1e6, {}}), "");
    EXPECT_EQ(limits_problem({}), "");
}

TEST(Limits, JudgesEachMeasurementAndTakesTheLimitsThemselvesAsWithin)
{
    struct Case {
        Limits limits;
        double ohms;
        const char* verdict;
    };
    const Limits esd_dissipative{1e4, 1e11};
    const Case cases[] = {
        {esd_dissipative, 1e4, "within"},
        {esd_dissipative, 9.99e3, "below"},
        {esd_dissipative, 1e11, "within"},
        {esd_dissipative, 1.01e11, "above"},
        {{{}, 1e9}, 0, "within"},
        {{1e6, {}}, 0, "below"},
        {{1e6, {}}, 1.84e16, "within"},
        {{}, 0, "within"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ohms);
        EXPECT_EQ(verdict_text(verdict_of(c.limits, c.ohms)), c.verdict);
    }
}

TEST(Limits, NamesTheLimitsAsTheyAreShown)
{
    struct Case {
        Limits limits;
        const char* text;
    };
    const Case cases[] = {
        {{1e4, 1e11}, "1.00E+04 to 1.00E+11 \u03A9"},
        {{{}, 1e9}, "at most 1.00E+09 \u03A9"},
        {{1e6, {}}, "at least 1.00E+06 \u03A9"},
        {{}, "no limits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(limits_text(c.limits), c.text);
    }
}

TEST(ResistanceClasses, NamesTheEsdClassOfEachMeasurementAndItsSource)
{
    const ClassPreset& esd = esd_material_classes();
    struct Case {
        double ohms;
        const char* name;
    };
    const Case cases[] = {
        {0, "conductive"},
        {9.99e3, "conductive"},
        {1e4, "dissipative"},
        {9.99e10, "dissipative"},
        {1e11, "insulative"},
        {1.84e16, "insulative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ohms);
        EXPECT_STREQ(esd.classes[class_of(esd, c.ohms)].name, c.name);
    }
    EXPECT_EQ(classes_text(esd),
        "conductive below 1.00E+04 ohms, dissipative from 1.00E+04 to below 1.00E+11 ohms, insulative from "
        "1.00E+11 ohms (ANSI/ESD S541)");

    const LimitPreset insulation = insulation_at_least(1e8);
    EXPECT_EQ(insulation.name, "at least 1.00E+08 \u03A9");
    EXPECT_EQ(insulation.limits, (Limits{1e8, {}}));
    EXPECT_FALSE(insulation.source.isEmpty());
}

ReviewData measured(const std::vector<std::pair<double, std::uint8_t>>& readings)
{
    ReviewData data;
    int second = 0;
    for (const auto& [ohms, voltage_code] : readings)
        data.measurements.push_back({{{2026, 12, 1, 10, 0, second++}, ohms, 10, voltage_code}, 0});
    return data;
}

std::vector<std::size_t> every(const ReviewData& data)
{
    std::vector<std::size_t> indexes(data.measurements.size());
    for (std::size_t i = 0; i < indexes.size(); ++i)
        indexes[i] = i;
    return indexes;
}

// "3 from 1.00E+03 to 1.00E+12, mean 3.16E+07, spread 6.364, 2 within"
std::string statistics_text(const ResistanceStatistics& s)
{
    char spread[32] = "none";
    if (s.log_spread)
        std::snprintf(spread, sizeof spread, "%.3f", *s.log_spread);
    return std::to_string(s.count) + " from " + resistance_text(s.lowest) + " to " + resistance_text(s.highest)
        + ", mean " + geometric_mean_text(s).toStdString() + ", spread " + spread + ", " + std::to_string(s.within)
        + " within";
}

constexpr std::uint8_t V10 = 6;
constexpr std::uint8_t V100 = 7;

TEST(ObjectStatistics, TakesTheMeanAndSpreadOfLog10RAndSaysWhereAShortLeavesNone)
{
    struct Case {
        const char* name;
        std::vector<std::pair<double, std::uint8_t>> readings;
        Limits limits;
        const char* expected;
    };
    const Case cases[] = {
        {"1 kΩ and 1 TΩ", {{1e3, V100}, {1e12, V100}}, {1e4, {}},
            "2 from 1.00E+03 to 1.00E+12, mean 3.16E+07, spread 6.364, 1 within"},
        {"a mat within its limits", {{2e6, V100}, {2e7, V100}, {2e8, V100}}, {1e6, 1e9},
            "3 from 2.00E+06 to 2.00E+08, mean 2.00E+07, spread 1.000, 3 within"},
        {"one measurement has no spread", {{4.7e9, V100}}, {},
            "1 from 4.70E+09 to 4.70E+09, mean 4.70E+09, spread none, 1 within"},
        {"a short", {{0, V10}, {1e6, V10}, {2e6, V10}}, {{}, 1e9},
            "3 from 0.00E+00 to 2.00E+06, mean includes a short, spread none, 3 within"},
        {"the largest readings the record holds", {{1.84e16, V100}, {1.84e16, V100}}, {{}, 1e12},
            "2 from 1.84E+16 to 1.84E+16, mean 1.84E+16, spread 0.000, 0 within"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReviewData data = measured(c.readings);
        const ResistanceStatistics s = resistance_statistics(data, every(data), c.limits);
        EXPECT_EQ(statistics_text(s), c.expected);
        EXPECT_EQ(s.passes(), s.within == s.count);
    }
}

TEST(ObjectStatistics, GivesEachVoltageItsOwnWhereAnObjectWasMeasuredAtMoreThanOne)
{
    const ReviewData data = measured({{3e5, V10}, {2e8, V100}, {5e5, V10}, {2e9, V100}, {0, V10}});
    const ObjectStatistics both
        = object_statistics(data, {QStringLiteral("Motor 7 winding U-V"), every(data)}, {1e5, {}});
    EXPECT_EQ(statistics_text(both.all), "5 from 0.00E+00 to 2.00E+09, mean includes a short, spread none, 4 within");
    ASSERT_EQ(both.by_voltage.size(), 2u);
    EXPECT_EQ(both.by_voltage[0].voltage_code, V10);
    EXPECT_EQ(statistics_text(both.by_voltage[0].statistics),
        "3 from 0.00E+00 to 5.00E+05, mean includes a short, spread none, 2 within");
    EXPECT_EQ(both.by_voltage[1].voltage_code, V100);
    EXPECT_EQ(statistics_text(both.by_voltage[1].statistics),
        "2 from 2.00E+08 to 2.00E+09, mean 6.32E+08, spread 0.707, 2 within");

    const ObjectStatistics one = object_statistics(data, {QStringLiteral("at 100 V only"), {1, 3}}, {});
    EXPECT_TRUE(one.by_voltage.empty());
}

}
