#include "tools/upgrade_progress.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {
// A step of the upgrade as the progress sees it: a value, or a notice from the upgrade worker.
constexpr int NOTICE = -1;

TEST(UpgradeProgress, redraws_the_bar_on_each_change_and_writes_a_line_at_each_new_tens)
{
    struct Case {
        const char* what;
        ProgressStyle style;
        std::vector<int> steps;
        std::string written;
    };
    const Case cases[] = {
        {"bar: repeats are not redrawn, 98 after 99 is", ProgressStyle::bar, {1, 1, 42, 99, 98, 99, 100},
            "\r[                    ] 1%"
            "\r[########            ] 42%"
            "\r[################### ] 99%"
            "\r[################### ] 98%"
            "\r[################### ] 99%"
            "\r[####################] 100%"},
        {"bar: a notice ends the line, the bar is drawn again below it", ProgressStyle::bar,
            {42, NOTICE, 42, NOTICE, NOTICE},
            "\r[########            ] 42%\n"
            "Notice\n"
            "\r[########            ] 42%\n"
            "Notice\n"
            "Notice\n"},
        {"bar: values outside 0 to 100 are shown at the nearest end", ProgressStyle::bar, {-5, 130},
            "\r[                    ] 0%"
            "\r[####################] 100%"},
        {"lines: the first value in each new tens", ProgressStyle::tens_lines,
            {0, 1, 2, 3, 12, 25, 25, 29, 38, NOTICE, 99, 98, 99, 100},
            "upgrade: 12%\nupgrade: 25%\nupgrade: 38%\nNotice\nupgrade: 99%\nupgrade: 100%\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ostringstream out;
        UpgradeProgress progress(out, c.style);
        for (const int step : c.steps) {
            if (step == NOTICE)
                progress.write_apart([&] { out << "Notice\n"; });
            else
                progress.show(step);
        }
        EXPECT_EQ(out.str(), c.written);
    }
}
}
