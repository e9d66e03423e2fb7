// "Copy to Excel": the table's rows into the spreadsheet in one export, on the export thread with
// the busy pointer until it ends. While single-point streaming is on, the rows above each drop in
// date are left out (see leading_rows_to_skip).

#include "window/gui_main.h"

#include "export/copy_rows.h"
#include "export/row_texts.h"
#include "link/notices.h"
#include "link/link_state.h"

#include <QLabel>

#include <algorithm>

namespace {
const QString COPY_FAILED = QStringLiteral("Copy Failed");

QStringList date_times_of(const MeasurementTableModel& table)
{
    QStringList date_times;
    for (int row = 0; row < table.rowCount(); ++row)
        date_times << table.row(row)[MeasurementTableModel::Time];
    return date_times;
}

// The four data columns of every row from `first` on; hidden columns are taken all the same.
QVariantList values_from(const MeasurementTableModel& table, int first)
{
    QVariantList values;
    for (int row = first; row < table.rowCount(); ++row)
        append_record(values, table.row(row));
    return values;
}
}

void guiMain::clickCopy()
{
    const MeasurementTableModel& table = *datatreeRows;
    if (table.rowCount() == 0) {
        seams_.notices->show_box(BoxKind::error, COPY_FAILED, QStringLiteral("No Data to Copy"));
        return;
    }
    const int skip
        = link_state_.acquire_single_data_points_flag.load() ? leading_rows_to_skip(date_times_of(table)) : 0;
    const int first = std::min(skip, table.rowCount());
    ++copies_under_way_;
    update_cursor();
    exports_->copy({ExportKind::copy, values_from(table, first), export_layout(), table.rowCount() - first});
}

// A spreadsheet that cannot be reached or driven is told, not passed over in silence; the cells
// written before the failure stay. A copy that succeeds resumes the streamed exports.
void guiMain::finish_copy(const QString& problem)
{
    --copies_under_way_;
    update_cursor();
    if (problem.isEmpty()) {
        labelStreamedExport->hide();
        return;
    }
    seams_.notices->show_box(BoxKind::error, COPY_FAILED,
        QStringLiteral("The measurements could not be copied to the spreadsheet: ") + problem);
}
