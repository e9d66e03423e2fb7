#include "export/row_texts.h"

#include "link/data_point.h"

RowTexts row_texts(const MeasurementTexts& texts)
{
    return {QString::fromStdString(texts.date_time), QString::fromStdString(texts.resistance),
        QString::fromStdString(texts.period), QString::fromStdString(texts.voltage)};
}

void append_record(QVariantList& values, const RowTexts& row)
{
    for (const QString& text : row)
        values.append(text);
}
