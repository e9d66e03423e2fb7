#pragma once
// Ticks of the plot's time axis on whole units that suit the span: minutes, hours, days, weeks,
// months or years, the axis's ends rounded out to them, and labels in the locale's short forms
// ("14:00", "01.06.26", "Juni 2026"). Qt's date-time axis spaces its ticks evenly between its
// ends, while days, weeks and months are not even (a month has 28 to 31 days, a day 23 to 25
// hours where clocks change): for those the spacing is the longest that the units need, so each
// tick falls on its unit's start or a little after, and its label names that unit.

#include <QDateTime>
#include <QLocale>
#include <QString>

struct TimeTicks {
    // The axis's ends, its first and last ticks.
    QDateTime first;
    QDateTime last;
    // Both ends included.
    int count = 0;
    // For QLocale::toString.
    QString format;
};

// Ticks from at most `from` to at least `to` (local time), no more than `most_ticks` of them
// (at least 2) unless even the longest step needs more.
TimeTicks round_time_ticks(const QDateTime& from, const QDateTime& to, int most_ticks, const QLocale& locale);

// As wide as any label of these ticks gets: the longest date and time in the locale's short form.
QString widest_time_label(const QLocale& locale);
