/*
 * Counts leading table rows to leave out by walking the dates from top to bottom and looking for
 * places where time runs backwards.
 */
#include "export/copy_rows.h"

#include "link/meter_time.h"

#include <QRegularExpression>

#include <optional>

namespace {
// The date and time as the table shows it: YYYY-MM-DD HH:MM:SS.
std::optional<DateTime> table_date_time(const QString& text)
{
    static const QRegularExpression FORMAT(QStringLiteral(R"(^(\d{4})-(\d\d)-(\d\d) (\d\d):(\d\d):(\d\d)$)"));
    const QRegularExpressionMatch match = FORMAT.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern admits only digits here, so toInt cannot fail.
    const auto field = [&match](int k) { return match.capturedView(k).toInt(); };
    return DateTime{field(1), field(2), field(3), field(4), field(5), field(6)};
}

constexpr DateTime EARLIEST{1900, 1, 1, 0, 0, 0};
}

int leading_rows_to_skip(const QStringList& date_times)
{
    int skip = 0;
    DateTime previous = EARLIEST;
    for (qsizetype j = 1; j <= date_times.size(); ++j) {
        const std::optional<DateTime> date = table_date_time(date_times[j - 1]);
        if (!date)
            continue;
        // With rows dated the 3rd, 4th, 1st and 2nd, the drop is at j = 3 and adds 2, the rows
        // above it.
        if (*date < previous)
            skip += static_cast<int>(j - 1);
        previous = *date;
    }
    return skip;
}
