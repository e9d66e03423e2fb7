#include "window/spreadsheet_catch_up.h"

#include <QRegularExpression>

namespace {
// What happened, without what to do about it: the line has room for little.
QString first_clause(const QString& reason)
{
    static const QRegularExpression end(QStringLiteral(R"([:;.] |, so |\.$)"));
    const QRegularExpressionMatch found = end.match(reason);
    return found.hasMatch() ? reason.left(found.capturedStart()) : reason;
}

// "12 measurements did not reach the spreadsheet. ", or nothing when none were missed.
QString missed_text(int missed)
{
    if (missed == 0)
        return {};
    return (missed == 1 ? QStringLiteral("1 measurement did not")
                        : QStringLiteral("%1 measurements did not").arg(missed))
        + QStringLiteral(" reach the spreadsheet. ");
}
}

void SpreadsheetCatchUp::pause(const QString& reason, int records)
{
    reason_ = reason;
    missed_ += records;
}

int SpreadsheetCatchUp::copy_ended(bool succeeded)
{
    const int covered = copies_.front();
    copies_.pop_front();
    if (!succeeded)
        return 0;
    reason_.clear();
    const int missed_while_copying = missed_ - covered;
    missed_ = 0;
    return missed_while_copying;
}

QString SpreadsheetCatchUp::paused_line() const
{
    if (!paused())
        return {};
    return QStringLiteral("Not streaming to the spreadsheet: ") + first_clause(reason_) + QStringLiteral(". ")
        + missed_text(missed_) + QStringLiteral("\"Copy to Excel\" resumes.");
}
