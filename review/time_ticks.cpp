#include "review/time_ticks.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

enum class Unit { second, minute, hour, day, week, month };

struct Step {
    Unit unit;
    int count;
};

// From the finest to the coarsest: the first that needs few enough ticks is taken.
constexpr std::array STEPS{Step{Unit::second, 1}, Step{Unit::second, 2}, Step{Unit::second, 5}, Step{Unit::second, 10},
    Step{Unit::second, 15}, Step{Unit::second, 30}, Step{Unit::minute, 1}, Step{Unit::minute, 2}, Step{Unit::minute, 5},
    Step{Unit::minute, 10}, Step{Unit::minute, 15}, Step{Unit::minute, 30}, Step{Unit::hour, 1}, Step{Unit::hour, 2},
    Step{Unit::hour, 3}, Step{Unit::hour, 6}, Step{Unit::hour, 12}, Step{Unit::day, 1}, Step{Unit::day, 2},
    Step{Unit::week, 1}, Step{Unit::week, 2}, Step{Unit::month, 1}, Step{Unit::month, 2}, Step{Unit::month, 3},
    Step{Unit::month, 6}, Step{Unit::month, 12}, Step{Unit::month, 24}, Step{Unit::month, 60}, Step{Unit::month, 120},
    Step{Unit::month, 600}};
constexpr int MONTHS_PER_YEAR = 12;
constexpr int DAYS_PER_WEEK = 7;
constexpr int SECONDS_PER_MINUTE = 60;
constexpr int SECONDS_PER_HOUR = 3600;
// Steps counted from one end towards the other; more ticks than this never have room.
constexpr int MOST_COUNTED = 100;
const QString MONTH_FORMAT = QStringLiteral("MMM yyyy");
const QString YEAR_FORMAT = QStringLiteral("yyyy");

QDateTime midnight_of(QDate day) { return QDateTime(day, QTime(0, 0)); }

QString date_time_format(const QLocale& locale, const QString& time_format)
{
    return locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + time_format;
}

// The locale's short time with the seconds after its minutes: "HH:mm:ss", "h:mm:ss AP".
QString time_format_with_seconds(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (!format.contains(QStringLiteral("ss")))
        format.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
    return format;
}

// The start of the step that holds `time`, steps counted from a round place: the hour, the day,
// the year. Weeks start on the locale's first day of the week.
QDateTime start_of(const QDateTime& time, Step step, const QLocale& locale)
{
    const QDate day = time.date();
    switch (step.unit) {
    case Unit::second:
        return QDateTime(
            day, QTime(time.time().hour(), time.time().minute(), time.time().second() / step.count * step.count));
    case Unit::minute:
        return QDateTime(day, QTime(time.time().hour(), time.time().minute() / step.count * step.count));
    case Unit::hour:
        return QDateTime(day, QTime(time.time().hour() / step.count * step.count, 0));
    case Unit::day:
        return midnight_of(day);
    case Unit::week:
        return midnight_of(day.addDays(-((day.dayOfWeek() - locale.firstDayOfWeek() + DAYS_PER_WEEK) % DAYS_PER_WEEK)));
    case Unit::month:
        break;
    }
    const int months = (day.year() * MONTHS_PER_YEAR + day.month() - 1) / step.count * step.count;
    return midnight_of(QDate(months / MONTHS_PER_YEAR, months % MONTHS_PER_YEAR + 1, 1));
}

// Seconds, minutes and hours are counted in seconds, so their labels stay whole where the clocks change;
// days, weeks and months on the calendar.
QDateTime steps_after(const QDateTime& start, Step step, int steps)
{
    const int units = steps * step.count;
    switch (step.unit) {
    case Unit::second:
        return start.addSecs(units);
    case Unit::minute:
        return start.addSecs(qint64{units} * SECONDS_PER_MINUTE);
    case Unit::hour:
        return start.addSecs(qint64{units} * SECONDS_PER_HOUR);
    case Unit::day:
        return midnight_of(start.date().addDays(units));
    case Unit::week:
        return midnight_of(start.date().addDays(qint64{units} * DAYS_PER_WEEK));
    case Unit::month:
        break;
    }
    return midnight_of(start.date().addMonths(units));
}

struct Spacing {
    int intervals;
    qint64 ms;
};

// The steps from `start` to `to` or beyond, at least one, counted up to one past `most`; and the
// spacing that puts the k-th tick on the k-th step's start or after it for every k.
Spacing spacing_from(const QDateTime& start, const QDateTime& to, Step step, int most)
{
    Spacing spacing{0, 0};
    QDateTime at = start;
    while ((spacing.intervals == 0 || at < to) && spacing.intervals <= most) {
        ++spacing.intervals;
        at = steps_after(start, step, spacing.intervals);
        const qint64 elapsed = start.msecsTo(at);
        spacing.ms = std::max(spacing.ms, (elapsed + spacing.intervals - 1) / spacing.intervals);
    }
    return spacing;
}

// Times alone while the ticks stay within a day, the last perhaps at its end.
QString label_format(Step step, const QDateTime& first, const QDateTime& last, const QLocale& locale)
{
    const bool within_a_day = first.date() == last.addMSecs(-1).date();
    switch (step.unit) {
    case Unit::second: {
        const QString time = time_format_with_seconds(locale);
        return within_a_day ? time : date_time_format(locale, time);
    }
    case Unit::minute:
    case Unit::hour: {
        const QString time = locale.timeFormat(QLocale::ShortFormat);
        return within_a_day ? time : date_time_format(locale, time);
    }
    case Unit::day:
    case Unit::week:
        return locale.dateFormat(QLocale::ShortFormat);
    case Unit::month:
        break;
    }
    return step.count % MONTHS_PER_YEAR == 0 ? YEAR_FORMAT : MONTH_FORMAT;
}

// Ticks one step apart, counted no further than `most` steps.
TimeTicks ticks_of(const QDateTime& from, const QDateTime& to, Step step, int most, const QLocale& locale)
{
    const QDateTime first = start_of(from, step, locale);
    const Spacing spacing = spacing_from(first, to, step, most);
    const QDateTime last = first.addMSecs(spacing.ms * spacing.intervals);
    return {first, last, spacing.intervals + 1, label_format(step, first, last, locale)};
}

}

TimeTicks round_time_ticks(const QDateTime& from, const QDateTime& to, const TicksRoom& room, const QLocale& locale)
{
    for (const Step step : STEPS) {
        TimeTicks ticks = ticks_of(from, to, step, MOST_COUNTED, locale);
        if (ticks.count <= std::max(room(ticks.format), 2))
            return ticks;
    }
    return ticks_of(from, to, STEPS.back(), std::numeric_limits<int>::max() - 1, locale);
}

QStringList widest_time_labels(const QString& format, const QLocale& locale)
{
    QStringList labels;
    for (int month = 1; month <= MONTHS_PER_YEAR; ++month)
        labels << locale.toString(QDateTime(QDate(2000, month, 28), QTime(23, 58, 58)), format);
    return labels;
}
