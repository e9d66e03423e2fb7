// The time axis's ticks: round ends, whole units that suit the span, and labels in the locale's
// short forms, read at the places where Qt's date-time axis puts its evenly spaced ticks.

#include "review/time_ticks.h"

#include <gtest/gtest.h>

namespace {

const QLocale US(QLocale::English, QLocale::UnitedStates);
const QLocale GERMANY(QLocale::German, QLocale::Germany);

QDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// The labels as the axis writes them: its ticks evenly spaced from end to end.
QStringList labels_of(const TimeTicks& ticks, const QLocale& locale)
{
    QStringList labels;
    const qint64 first = ticks.first.toMSecsSinceEpoch();
    const double spacing = static_cast<double>(ticks.last.toMSecsSinceEpoch() - first) / (ticks.count - 1);
    for (int k = 0; k < ticks.count; ++k)
        labels << locale.toString(
            QDateTime::fromMSecsSinceEpoch(first + static_cast<qint64>(spacing * k)), ticks.format);
    return labels;
}

TEST(TimeTicks, FallOnWholeUnitsThatSuitTheSpanLabelledInTheLocalesShortForms)
{
    struct Case {
        const char* span;
        QDateTime from;
        QDateTime to;
        int most_ticks;
        QLocale locale;
        QDateTime first;
        QStringList labels;
    };
    const Case cases[] = {
        // A zoomed view of a few minutes: ticks on whole seconds, not on Qt's "10:46:48".
        {"three minutes", at(2026, 12, 1, 10, 46, 48), at(2026, 12, 1, 10, 49, 58), 8, GERMANY,
            at(2026, 12, 1, 10, 46, 30),
            {"10:46:30", "10:47:00", "10:47:30", "10:48:00", "10:48:30", "10:49:00", "10:49:30", "10:50:00"}},
        {"twenty seconds", at(2026, 12, 1, 10, 46, 48), at(2026, 12, 1, 10, 47, 7), 8, US, at(2026, 12, 1, 10, 46, 45),
            {"10:46:45 AM", "10:46:50 AM", "10:46:55 AM", "10:47:00 AM", "10:47:05 AM", "10:47:10 AM"}},
        {"40 minutes", at(2026, 12, 1, 10, 9), at(2026, 12, 1, 10, 51), 8, GERMANY, at(2026, 12, 1, 10),
            {"10:00", "10:10", "10:20", "10:30", "10:40", "10:50", "11:00"}},
        {"a working day", at(2026, 12, 1, 6, 30), at(2026, 12, 1, 21, 10), 8, GERMANY, at(2026, 12, 1, 6),
            {"06:00", "09:00", "12:00", "15:00", "18:00", "21:00", "00:00"}},
        {"a night", at(2026, 12, 1, 20, 10), at(2026, 12, 2, 5, 50), 6, GERMANY, at(2026, 12, 1, 20),
            {"01.12.26 20:00", "01.12.26 22:00", "02.12.26 00:00", "02.12.26 02:00", "02.12.26 04:00",
                "02.12.26 06:00"}},
        {"ten days", at(2026, 6, 3, 14), at(2026, 6, 12, 9), 8, GERMANY, at(2026, 6, 3),
            {"03.06.26", "05.06.26", "07.06.26", "09.06.26", "11.06.26", "13.06.26"}},
        {"six weeks, from Monday", at(2026, 6, 3), at(2026, 7, 14), 8, GERMANY, at(2026, 6, 1),
            {"01.06.26", "08.06.26", "15.06.26", "22.06.26", "29.06.26", "06.07.26", "13.07.26", "20.07.26"}},
        {"six weeks, from Sunday", at(2026, 6, 3), at(2026, 7, 14), 8, US, at(2026, 5, 31),
            {"5/31/26", "6/7/26", "6/14/26", "6/21/26", "6/28/26", "7/5/26", "7/12/26", "7/19/26"}},
        {"half a year", at(2026, 6, 12), at(2026, 11, 20), 8, US, at(2026, 6, 1),
            {"Jun 2026", "Jul 2026", "Aug 2026", "Sep 2026", "Oct 2026", "Nov 2026", "Dec 2026"}},
        {"half a year in German", at(2026, 6, 12), at(2026, 11, 20), 8, GERMANY, at(2026, 6, 1),
            {"Juni 2026", "Juli 2026", "Aug. 2026", "Sept. 2026", "Okt. 2026", "Nov. 2026", "Dez. 2026"}},
        // Months of 31, 28 and 31 days: a tick spaced by their average would fall on 31 January.
        {"February's short month", at(2026, 1, 10), at(2026, 3, 20), 4, US, at(2026, 1, 1),
            {"Jan 2026", "Feb 2026", "Mar 2026", "Apr 2026"}},
        {"half a year on a narrow plot", at(2026, 6, 12), at(2026, 11, 20), 3, US, at(2026, 1, 1),
            {"Jan 2026", "Jul 2026", "Jan 2027"}},
        {"five years", at(2021, 3, 5), at(2026, 5, 1), 8, GERMANY, at(2021, 1, 1),
            {"2021", "2022", "2023", "2024", "2025", "2026", "2027"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.span);
        const TimeTicks ticks = round_time_ticks(
            c.from, c.to, [&c](const QString&) { return c.most_ticks; }, c.locale);
        EXPECT_EQ(ticks.first, c.first);
        EXPECT_EQ(ticks.count, c.labels.size());
        EXPECT_LE(ticks.count, c.most_ticks);
        EXPECT_GE(ticks.last, c.to);
        EXPECT_EQ(labels_of(ticks, c.locale).join(" | ").toStdString(), c.labels.join(" | ").toStdString());
    }
}

}
