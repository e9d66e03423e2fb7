#include "window/column_visibility.h"

#include "window/measurement_table_model.h"

#include <QHeaderView>
#include <QTableView>

QStringList displayed_columns(
    const QString& checkboxTimestampVal, const QString& checkboxEpVal, const QString& checkboxVoltagesVal)
{
    QStringList keys;
    if (checkboxTimestampVal == SWITCH_ON)
        keys << "Time";
    keys << "Data";
    if (checkboxEpVal == SWITCH_ON)
        keys << "Period";
    if (checkboxVoltagesVal == SWITCH_ON)
        keys << "Voltage";
    // Fillers in the order "Blank2", "Blank1", "Blank3"; with one column hidden only "Blank1".
    static const QStringList fillers_for_one{"Blank1"};
    static const QStringList fillers_for_more{"Blank2", "Blank1", "Blank3"};
    const auto hidden = 4 - keys.size();
    const QStringList& fillers = hidden == 1 ? fillers_for_one : fillers_for_more;
    keys << fillers.mid(0, hidden);
    return keys;
}

void set_displayed_columns(QTableView* table, const QStringList& keys)
{
    QHeaderView* header = table->horizontalHeader();
    const QStringList& all = MeasurementTableModel::column_keys();
    for (int logical = 0; logical < all.size(); ++logical)
        header->setSectionHidden(logical, !keys.contains(all[logical]));
    for (int position = 0; position < keys.size(); ++position)
        header->moveSection(header->visualIndex(all.indexOf(keys[position])), position);
}
