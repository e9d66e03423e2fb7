// What the review window takes from the operator and shows beside its table: limits typed in the
// operator's way of writing numbers, the settings' text of each kind, and the statistics lines of
// the objects in view.

#include "tests/review/limits_reading_text.h"
#include "review/limit_setting.h"
#include "review/object_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Follows limits from typing to judgement and compares results as texts. Typed limits are parsed
// through a locale, a limit setting goes to its stored text and back, and summary_lines judges
// measurements by such settings. The cases stand in tables, and a trace names the one that failed.
// The tests share no state: the last one builds its own ReviewData, groups it with test_objects
// and narrows it by one flag per measurement.
TEST(TypedLimits, TakeTheLocalesNumbersAndRefuseWhatCannotBeALimitWithTheReason)
{
    struct Case {
        const char* locale;
        const char* lower;
        const char* upper;
        const char* expected;
    };
    // The locale decides how a number reads: "1,5e4" is refused under en_US but gives 1.50E+04
    // under de_DE, and the example in the refusal changes with it from 2.5E6 to 2,5E6. An empty
    // side is open, spaces around a number are dropped, and zero, negative numbers and infinity
    // are refused.
    const Case cases[] = {
        {"en_US", "1e4", "1e11", "1.00E+04..1.00E+11"},
        {"en_US", "", "2.5e9", "open..2.50E+09"},
        {"en_US", " 1E6 ", "", "1.00E+06..open"},
        {"en_US", "", "", "open..open"},
        {"en_US", "1,5e4", "", "the lower limit '1,5e4' is not a number of ohms such as 1E4 or 2.5E6"},
        {"de_DE", "1,5e4", "2,5E9", "1.50E+04..2.50E+09"},
        {"de_DE", "", "1.5e4", "the upper limit '1.5e4' is not a number of ohms such as 1E4 or 2,5E6"},
        {"en_US", "0", "1e9", "the lower limit '0' is not above 0 ohms"},
        {"en_US", "", "-5", "the upper limit '-5' is not above 0 ohms"},
        {"en_US", "ten", "", "the lower limit 'ten' is not a number of ohms such as 1E4 or 2.5E6"},
        {"en_US", "inf", "", "the lower limit 'inf' is not a number of ohms such as 1E4 or 2.5E6"},
        {"en_US", "1e11", "1e4", "the lower limit 1.00E+11 ohms is above the upper limit 1.00E+04 ohms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " '" + c.lower + "' '" + c.upper + "'");
        EXPECT_EQ(reading_of(read_typed_limits(c.lower, c.upper, QLocale(QString::fromLatin1(c.locale)))), c.expected);
    }
}

// The stored text has to keep digits that the displayed form drops: 2.345678e6 is stored as
// 2345678, while three digits would bring back 2.35E+06 and the settings would no longer be equal.
TEST(LimitSetting, IsKeptInTheSettingsAsTextAndReadBackWhole)
{
    using Kind = LimitSetting::Kind;
    struct Case {
        LimitSetting setting;
        const char* stored;
        const char* source;
    };
    // One open side leaves its place beside the two dots blank, but two open sides are written
    // "limits none". Insulation has only a lower limit, so its text holds a single number.
    const Case cases[] = {
        {{Kind::limits, {1e4, 1e11}}, "limits 10000..100000000000", ""},
        {{Kind::limits, {2.345678e6, {}}}, "limits 2345678..", ""},
        {{Kind::limits, {{}, 1e9}}, "limits ..1000000000", ""},
        {{Kind::limits, {}}, "limits none", ""},
        {{Kind::esd_classes, {}}, "esd", "ANSI/ESD S541"},
        {{Kind::insulation, {1e8, {}}}, "insulation 100000000",
            "the least insulation resistance the equipment's standard or maker sets"},
        {{Kind::insulation, {1e20, {}}}, "insulation 1e+20",
            "the least insulation resistance the equipment's standard or maker sets"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(stored_setting(c.setting), c.stored);
        EXPECT_EQ(read_stored_setting(QString::fromLatin1(c.stored)), c.setting);
        // Typed limits carry no source of their own, so theirs is empty.
        EXPECT_EQ(setting_source(c.setting), c.source);
    }
    // Refused as a whole, with no partial setting: limits in the wrong order, dots without a
    // number on either side, a negative resistance, an unknown word and an empty text.
    for (const char* edited : {"limits 1e9..1e4", "limits ..", "insulation -1", "classes", ""}) {
        SCOPED_TRACE(edited);
        EXPECT_EQ(read_stored_setting(QString::fromLatin1(edited)), std::nullopt);
    }
}

// The block is an index into data.blocks, and the voltage is a code, not volts. Date and period
// are fixed, so the second tells the measurements apart in time.
ReviewMeasurement taken(int second, double ohms, std::uint8_t voltage_code, std::int32_t block)
{
    return {{{2026, 12, 1, 10, 0, second}, ohms, 10, voltage_code}, block};
}

// "Bench 3 mat | 3 | 1.00E+05 | 1.00E+07 | 1.00E+06 | 1.00 | 2"
std::string text_of(const SummaryLine& line)
{
    // The bars keep empty cells visible, so a blank spread cannot be mistaken for a missing
    // column.
    return (line.name + " | " + line.count + " | " + line.lowest + " | " + line.highest + " | " + line.geometric_mean
        + " | " + line.spread + " | " + line.within)
        .toStdString();
}

TEST(ObjectSummary, GivesTheWholeViewThenEachObjectByItsOwnSettingAndEachOfItsVoltages)
{
    constexpr std::uint8_t V10 = 6;
    constexpr std::uint8_t V100 = 7;
    ReviewData data;
    data.blocks = {{"Backup 2026-12-01.csv", "Bench 3 mat", "2026-12-01 10:00:00"},
        {"Backup 2026-12-01.csv", "Motor 7 winding U-V", "2026-12-01 10:00:00"},
        {"Backup 2026-12-01.csv", "", "2026-12-01 10:00:00"}};
    // For the bench the logarithms are 5, 7 and 6, which gives a geometric mean of 1E+06 and a
    // spread of 1.00, the sample standard deviation in decades. Its two 100 V values alone give
    // the square root of 2, 1.41. A single value has no spread, and the 0 ohms of the motor
    // replaces the mean with "includes a short".
    data.measurements = {taken(0, 1e5, V100, 0), taken(1, 1e7, V100, 0), taken(2, 1e6, V10, 0), taken(3, 5e9, V100, 1),
        taken(4, 0, V100, 1), taken(5, 2e12, V100, 1), taken(6, 3e3, V10, 2), taken(7, 4e11, V10, 2)};
    const TestObjects objects = test_objects(data);
    // Receives the raw description, so the object without one is matched by an empty string and
    // not by "(no description)".
    const auto setting_of = [](const QString& description) {
        if (description == "Bench 3 mat")
            return LimitSetting{LimitSetting::Kind::limits, {1e6, 1e9}};
        if (description.isEmpty())
            return LimitSetting{LimitSetting::Kind::esd_classes, {}};
        return LimitSetting{LimitSetting::Kind::insulation, {1e9, {}}};
    };
    struct Case {
        const char* name;
        std::vector<bool> in_view;
        std::vector<std::string> lines;
    };
    // The first line adds up what the objects found by their own settings: 2 for the bench, 2 for
    // the motor and 2 classified values make 6. Voltage lines appear only under an object with
    // more than one voltage in view, and an object with nothing in view gets no line.
    const Case cases[] = {
        {"everything in view", std::vector<bool>(data.measurements.size(), true),
            {
                "All in view | 8 | 0.00E+00 | 2.00E+12 | includes a short |  | 6",
                "Bench 3 mat | 3 | 1.00E+05 | 1.00E+07 | 1.00E+06 | 1.00 | 2",
                "at 10 V | 1 | 1.00E+06 | 1.00E+06 | 1.00E+06 |  | 1",
                "at 100 V | 2 | 1.00E+05 | 1.00E+07 | 1.00E+06 | 1.41 | 1",
                "Motor 7 winding U-V | 3 | 0.00E+00 | 2.00E+12 | includes a short |  | 2",
                "(no description) | 2 | 3.00E+03 | 4.00E+11 | 3.46E+07 | 5.75 | conductive 1, insulative 1",
            }},
        {"a zoom that leaves the first object out and one voltage of the bench",
            {false, false, false, true, false, true, true, false},
            {
                "All in view | 3 | 3.00E+03 | 2.00E+12 | 3.11E+08 | 4.53 | 3",
                "Motor 7 winding U-V | 2 | 5.00E+09 | 2.00E+12 | 1.00E+11 | 1.84 | 2",
                "(no description) | 1 | 3.00E+03 | 3.00E+03 | 3.00E+03 |  | conductive 1",
            }},
        {"nothing in view", std::vector<bool>(data.measurements.size(), false), {"All in view | 0 |  |  |  |  | "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> texts;
        // The grouping covers the whole data while in_view runs parallel to data.measurements, so
        // a zoom changes the lines without regrouping.
        for (const SummaryLine& line : summary_lines(data, objects, c.in_view, setting_of))
            texts.push_back(text_of(line));
        EXPECT_EQ(texts, c.lines);
    }
}

}
