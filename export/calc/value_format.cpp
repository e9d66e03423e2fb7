/*
 * Chooses a cell's number format by matching its whole text against two patterns; what fits
 * neither is a plain number.
 */
#include "export/calc/value_format.h"

#include <QRegularExpression>

namespace {
// The measurement texts' forms: "2026-03-14 09:26:53" and "1.23E+05".
bool is_date_time_text(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$)"));
    return form.match(text).hasMatch();
}

// One digit before the point and two after: "-1.23E+05" matches, "12.3E+05" does not.
bool is_resistance_text(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(R"(^-?\d\.\d{2}E[+-]\d{2,}$)"));
    return form.match(text).hasMatch();
}
}

ValueForm value_form(const QString& text)
{
    if (is_date_time_text(text))
        return ValueForm::date_time;
    if (is_resistance_text(text))
        return ValueForm::resistance;
    return ValueForm::plain_number;
}
