// "Copy to Excel": the table's rows into the spreadsheet in one export, on the export thread with
// the busy pointer until it ends. While single-point streaming is on, the rows above each drop in
// date are left out (see leading_rows_to_skip); after streamed exports paused, the operator may
// copy only the measurements the spreadsheet missed.

#include "window/gui_main.h"
#include "export/copy_rows.h"
#include "export/row_texts.h"
#include "link/link_state.h"
#include "link/notices.h"

#include <QLabel>

#include <algorithm>

namespace {
const QString COPY_FAILED = QStringLiteral("Copy Failed");
const QString COPY_QUESTION_TITLE = QStringLiteral("Copy to Excel");

QString missed_question(int missed)
{
    const QString which = missed == 1 ? QStringLiteral("1 measurement") : QStringLiteral("%1 measurements").arg(missed);
    const QString those = missed == 1 ? QStringLiteral("that one") : QStringLiteral("those %1").arg(missed);
    return which + QStringLiteral(" did not reach the spreadsheet while streaming to it was paused.\n\nCopy only ")
        + those + QStringLiteral(" at the active cell? No copies the table as usual.");
}

QStringList date_times_of(const MeasurementTableModel& table)
{
    QStringList date_times;
    for (int row = 0; row < table.rowCount(); ++row)
        date_times << table.row(row)[MeasurementTableModel::Time];
    return date_times;
}

// The four data columns of every row from `first` on; hidden columns are taken all the same.
std::vector<RowTexts> rows_from(const MeasurementTableModel& table, int first)
{
    std::vector<RowTexts> rows;
    for (int row = first; row < table.rowCount(); ++row)
        rows.push_back(table.row(row));
    return rows;
}
}

void guiMain::clickCopy()
{
    if (datatreeRows->rowCount() == 0) {
        seams_.notices->show_box(BoxKind::error, COPY_FAILED, QStringLiteral("No Data to Copy"));
        return;
    }
    const int first = first_row_to_copy();
    const MeasurementTableModel& table = *datatreeRows;
    // Copying the whole table covers the missed measurements as copying only them does.
    catch_up_.copy_started();
    update_cursor();
    exports_->copy({ExportKind::copy, rows_from(table, first), export_layout()});
}

// Only the measurements the spreadsheet missed, when there are some and the operator agrees: the
// rows before them are in the sheet already. The question lets the intake run, so the rows are
// counted after it.
int guiMain::first_row_to_copy()
{
    if (catch_up_.missed() > 0
        && seams_.notices->ask_yes_no(COPY_QUESTION_TITLE, missed_question(catch_up_.missed()), Answer::yes))
        return datatreeRows->rowCount() - std::min(catch_up_.missed(), datatreeRows->rowCount());
    const MeasurementTableModel& table = *datatreeRows;
    const int skip
        = link_state_.acquire_single_data_points_flag.load() ? leading_rows_to_skip(date_times_of(table)) : 0;
    return std::min(skip, table.rowCount());
}

// A spreadsheet that cannot be reached or driven is told, not passed over in silence; the cells
// written before the failure stay. A copy that succeeds resumes the streamed exports, and the
// measurements refused while it ran follow it, so the sheet misses none.
void guiMain::finish_copy(const QString& problem)
{
    const int missed_while_copying = std::min(catch_up_.copy_ended(problem.isEmpty()), datatreeRows->rowCount());
    update_cursor();
    if (problem.isEmpty()) {
        labelStreamedExport->hide();
        if (missed_while_copying > 0 && link_state_.acquire_single_data_points_flag.load())
            stream_rows_from(datatreeRows->rowCount() - missed_while_copying);
        return;
    }
    seams_.notices->show_box(BoxKind::error, COPY_FAILED,
        QStringLiteral("The measurements could not be copied to the spreadsheet: ") + problem);
}

void guiMain::stream_rows_from(int first)
{
    const ColumnLayout layout = export_layout();
    for (int row = first; row < datatreeRows->rowCount(); ++row) {
        if (!exports_->stream({ExportKind::streamed, {datatreeRows->row(row)}, layout}))
            catch_up_.count_refused();
    }
}
