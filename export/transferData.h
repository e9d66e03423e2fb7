#pragma once
// The spreadsheet export. Placeholder until the spreadsheet backends land: it accepts an export
// and writes nothing. The signature is the one the window calls.

#include <QString>
#include <QVariantList>

class transfer {
public:
    // values: four per record (date-and-time text, resistance text, period, voltage).
    transfer(const QVariantList& /*values*/, const QString& /*fillVar*/, const QString& /*checkboxTimestampVal*/,
        const QString& /*checkboxEpVal*/, const QString& /*checkboxVoltagesVal*/, int /*record_count*/)
    {
    }
};
