#pragma once
// Which of a measurement's values are shown or written besides its resistance, which always is,
// and which way an export fills the spreadsheet: as the window's "Date and Time", "Electrification
// Period" and "Test Voltage" switches and its fill direction leave them. The table, the export,
// meterctl and the report all take it.

enum class Fill { vertical, horizontal };

struct ColumnLayout {
    // Each measurement in a row of the spreadsheet, or in a column.
    Fill fill = Fill::vertical;
    bool date_time = true;
    bool period = true;
    bool voltage = true;

    bool operator==(const ColumnLayout&) const = default;
};
