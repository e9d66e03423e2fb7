#include "export/row_texts.h"

#include "link/data_point.h"

RowTexts row_texts(const MeasurementTexts& texts)
{
    return {QString::fromStdString(texts.date_time), QString::fromStdString(texts.resistance),
        QString::fromStdString(texts.period), QString::fromStdString(texts.voltage)};
}
