#pragma once
// The parts of the measurement intake that need no window.

#include "window/measurement_table_model.h"

#include <QString>
#include <QStringList>

// The duplicate test: whether a row of the table has the candidate's date-and-time text. The other
// three values play no part.
bool item_exists(const MeasurementTableModel& treeview, const RowTexts& item);

// "1 Measurements Received", plural and all.
QString measurement_count_text(int datapoints);

// The count line while "Acquire All Data" runs: "Downloading: 340 measurements so far".
QString download_count_text(int received);

// What the communication status line says. Where no meter is connected it names the other
// devices the link leaves alone, if any.
QString status_text(int firmware_update_progress, bool connection, bool kld540c_mismatch, const QString& model,
    const QString& version, const QStringList& other_devices = {});
