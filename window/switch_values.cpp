#include "window/switch_values.h"

ColumnLayout column_layout(const QString& fill, const QString& timestamp, const QString& period, const QString& voltage)
{
    return {fill == FILL_HORIZONTAL ? Fill::horizontal : Fill::vertical, timestamp == SWITCH_ON, period == SWITCH_ON,
        voltage == SWITCH_ON};
}
