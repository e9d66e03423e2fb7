#pragma once
// Ticks of the plot's time axis on whole units that suit the span: seconds, minutes, hours, days,
// weeks, months or years, the axis's ends rounded out to them, and labels in the locale's short
// forms ("14:00", "01.06.26", "Juni 2026"). Qt's date-time axis spaces its ticks evenly between its
// ends, while days, weeks and months are not even (a month has 28 to 31 days, a day 23 to 25
// hours where clocks change): for those the spacing is the longest that the units need, so each
// tick falls on its unit's start or a little after, and its label names that unit.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>

struct TimeTicks {
    // The axis's ends, its first and last ticks.
    QDateTime first;
    QDateTime last;
    // Both ends included.
    int count = 0;
    // For QLocale::toString.
    QString format;

    bool operator==(const TimeTicks&) const = default;
    // Between two ticks.
    qint64 spacing_ms() const { return count > 1 ? first.msecsTo(last) / (count - 1) : 0; }
};

// How many ticks labelled in a format have room, at least 2.
using TicksRoom = std::function<int(const QString& format)>;

// Ticks from at most `from` to at least `to` (local time), the finest step whose labels have room,
// or the coarsest step when none has.
TimeTicks round_time_ticks(const QDateTime& from, const QDateTime& to, const TicksRoom& room, const QLocale& locale);

// Labels in that format as wide as any gets: the 28th of each month at 23:58:58.
QStringList widest_time_labels(const QString& format, const QLocale& locale);
