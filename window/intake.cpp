// The measurement intake: every 500 ms it writes the status line, takes in a published batch,
// appends it to the backup file, restores the cursor once a request has been answered and shows
// the results of the clock requests.
//
// Every run takes in a published batch at once, also a run started from inside one of its own
// boxes or the link's: the link publishes each streamed measurement into the same slot, so a run
// that waited would lose it. The boxes a run would show wait in a BoxQueue.

#include "window/intake.h"

#include "window/gui_main.h"
#include "window/review_windows.h"
#include "upgrade/upgrade_steps.h"
#include "backup/backup_lines.h"
#include "link/link_clock.h"
#include "link/link_state.h"
#include "link/meter_adapters.h"
#include "link/model_info.h"
#include "link/notices.h"
#include "link/printable_text.h"
#include "link/trace.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollBar>
#include <QTableView>

#include <chrono>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

// A measurement of the batch that the table did not hold yet.
struct AddedMeasurement {
    Measurement measurement;
    MeasurementTexts texts;
};

namespace {

constexpr std::chrono::milliseconds INTAKE_PERIOD{500};
// Between the backup frame and the line under it that says why streaming to the spreadsheet is paused.
constexpr int PAUSED_LINE_GAP = 4;
const QString NOT_CONNECTED = QStringLiteral("Not Connected  ");

const char* true_false(bool value) { return value ? "True" : "False"; }

QString clock_text(const std::optional<DateTime>& time)
{
    return time ? QString::fromStdString(time->clock_text()) : QString();
}

// Appends the measurements whose date and time the table does not hold yet, in batch order, and
// returns them.
std::vector<AddedMeasurement> add_new_rows(MeasurementTableModel& table, const std::vector<Measurement>& batch)
{
    std::vector<AddedMeasurement> added;
    for (const Measurement& measurement : batch) {
        MeasurementTexts texts = measurement_texts(measurement);
        const RowTexts row = row_texts(texts);
        if (item_exists(table, row))
            continue;
        table.append_row(row);
        added.push_back({measurement, std::move(texts)});
    }
    return added;
}

std::vector<Measurement> measurements_of(const std::vector<AddedMeasurement>& added)
{
    std::vector<Measurement> measurements;
    measurements.reserve(added.size());
    for (const AddedMeasurement& each : added)
        measurements.push_back(each.measurement);
    return measurements;
}

QString other_devices_text(const QStringList& ports)
{
    QStringList names;
    for (const QString& port : ports)
        names << printable_text(port);
    const QString on_adapters = ports.size() == 1 ? QStringLiteral(": another device on a %1 adapter, left alone")
                                                  : QStringLiteral(": other devices on %1 adapters, left alone");
    return names.join(QStringLiteral(", ")) + on_adapters.arg(QLatin1String(ADAPTER_VID_PID));
}

QStringList backup_lines(const std::vector<AddedMeasurement>& added)
{
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(added.size()));
    for (const AddedMeasurement& each : added)
        lines << QString::fromStdString(measurement_line(each.measurement));
    return lines;
}

}

QString measurement_count_text(int datapoints)
{
    return QString::number(datapoints) + QStringLiteral(" Measurements Received");
}

QString download_count_text(int received)
{
    return QStringLiteral("Downloading: ") + QString::number(received)
        + (received == 1 ? QStringLiteral(" measurement so far") : QStringLiteral(" measurements so far"));
}

bool item_exists(const MeasurementTableModel& treeview, const RowTexts& item)
{
    return treeview.holds_date_time(item[MeasurementTableModel::Time]);
}

QString status_text(int firmware_update_progress, bool connection, bool kld540c_mismatch, const QString& model,
    const QString& version, const QStringList& other_devices)
{
    if (firmware_update_progress != upgrade_step::NOT_STARTED)
        return QStringLiteral("Connected  ");
    if ((!connection || kld540c_mismatch) && !other_devices.isEmpty())
        return other_devices_text(other_devices);
    if (!connection || kld540c_mismatch)
        return NOT_CONNECTED;
    const QString connected
        = QStringLiteral("Connected ") + printable_text(model) + QLatin1Char(' ') + printable_text(version);
    // Only the upgrade can bring a meter out of its bootloader; nothing else it is asked works.
    if (is_bootloader_model(model))
        return connected
            + QStringLiteral(", in its bootloader: run Help > Firmware Upgrade again to finish the upgrade");
    return connected;
}

void guiMain::insert_data()
{
    intake_timer_.start(INTAKE_PERIOD);
    write_status_line();
    // Only the intake lowers the flag, so a batch seen waiting here is still there to take.
    const bool batch_waiting = link_state_.data_available_flag.load();
    if (batch_waiting)
        take_in_batch();
    else if (link_state_.kld540c_not_responding.load())
        show_normal_cursor();
    // Held backup lines are tried again on every run, not only when a measurement comes.
    if (!batch_waiting)
        take_backup_change(backup_->retry());
    // A download that brought no good measurement is answered too; the link has said why.
    if (link_state_.no_good_records_flag.exchange(false))
        show_normal_cursor();
    write_count_line();
    report_clock_read();
    report_clock_reset();
    boxes_.show_queued();
}

void guiMain::write_count_line()
{
    const std::optional<QString> line = download_count_.count_line(
        link_state_.acquire_bulk_data_flag.load(), link_state_.bulk_records_received.load(), datapoints);
    if (line)
        labelMeas->setText(*line);
}

void guiMain::write_status_line()
{
    const int progress = link_state_.firmware_update_progress.load();
    const bool connection = link_state_.connection.load();
    const bool mismatch = link_state_.kld540c_mismatch.load();
    const MeterIdentity identity = connection && !mismatch ? link_state_.identity() : MeterIdentity{};
    const QString status
        = status_text(progress, connection, mismatch, identity.model, identity.version, link_state_.other_devices());
    show_status(status);
    if (progress == upgrade_step::NOT_STARTED && (!connection || mismatch)) {
        trace_line(window_trace, std::string("Connect.connection=") + true_false(connection));
        trace_line(window_trace, std::string("Connect.kld540c_mismatch=") + true_false(mismatch));
    }
}

// The whole status is the line's tooltip where the line cuts it short; a tooltip takes what looks
// like markup as markup, so the text is escaped.
void guiMain::show_status(const QString& status)
{
    const QString shown = label_connection->fontMetrics().elidedText(status, Qt::ElideRight, label_connection->width());
    label_connection->setText(shown);
    label_connection->setToolTip(
        shown == status ? QString() : QStringLiteral("<qt>%1</qt>").arg(status.toHtmlEscaped()));
}

// The rows, the count and the backup lines of a batch each change once per batch, not once per
// measurement: a batch may hold 999 measurements.
void guiMain::take_in_batch()
{
    show_normal_cursor();
    const std::vector<Measurement> batch = link_state_.take_batch();

    const QString description = description_text();
    const QString recorded_on = QString::fromStdString(DateTime::from_qt(seams_.clock->local_now()).text());
    take_backup_change(backup_->append(header_block(description, recorded_on)));

    // The table follows new rows while it is scrolled to its end, and otherwise stays where the
    // operator scrolled it.
    const bool at_end = datatree->verticalScrollBar()->value() == datatree->verticalScrollBar()->maximum();
    const std::vector<AddedMeasurement> added = add_new_rows(*datatreeRows, batch);
    if (added.empty())
        return;
    if (at_end)
        datatree->scrollToBottom();
    datapoints += static_cast<int>(added.size());
    labelMeas->setText(measurement_count_text(datapoints));
    take_backup_change(backup_->append(backup_lines(added)));
    reviews_->take_in_batch(description, recorded_on, measurements_of(added));
    export_new_measurements(added);
}

// Each new measurement is its own export while "Auto Connect" is ticked, as it would be had it
// come alone. The queue refuses them while streamed exports are paused; they are counted.
void guiMain::export_new_measurements(const std::vector<AddedMeasurement>& added)
{
    if (!link_state_.acquire_single_data_points_flag.load())
        return;
    const ColumnLayout layout = export_layout();
    const int missed_before = catch_up_.missed();
    for (const AddedMeasurement& each : added)
        if (!exports_->stream({ExportKind::streamed, {row_texts(each.texts)}, layout}))
            catch_up_.count_refused();
    if (catch_up_.missed() != missed_before)
        write_streamed_export_line();
}

ColumnLayout guiMain::export_layout() const
{
    return column_layout(fillVar, checkboxTimestampVal, checkboxEpVal, checkboxVoltagesVal);
}

// A failed streamed export is a line in the window, not a box: an operator who streams into the
// table alone would otherwise meet a box at every start. A failed "Copy to Excel" is a box.
void guiMain::take_export_outcome(const ExportOutcome& outcome)
{
    const QString problem = QString::fromUtf8(outcome.problem);
    if (outcome.kind == ExportKind::copy)
        finish_copy(problem);
    else if (!problem.isEmpty()) {
        catch_up_.pause(problem, outcome.records_missed);
        write_streamed_export_line();
    }
}

void guiMain::write_streamed_export_line()
{
    if (!catch_up_.paused())
        return;
    labelStreamedExport->setText(catch_up_.paused_line());
    labelStreamedExport->setToolTip(catch_up_.reason());
    labelStreamedExport->adjustSize();
    // Under the backup frame, beside "Copy to Excel": its width holds the reason and the count in
    // two lines, where the column under the status had room for four.
    labelStreamedExport->move(FrameLower->mapTo(body_, QPoint(0, FrameLower->height() + PAUSED_LINE_GAP)));
    labelStreamedExport->setVisible(link_state_.acquire_single_data_points_flag.load());
}

void guiMain::take_backup_change(const BackupChange& change)
{
    if (change.kind == BackupChange::paused)
        boxes_.queue(BoxKind::error, BACKUP_WRITE_FAILED,
            FILE_MAY_BE_OPEN + QStringLiteral("\n") + backup_->paused_reason() + QStringLiteral(".\n")
                + HELD_UNTIL_WRITABLE);
    if (change.kind == BackupChange::resumed) {
        QString resumed = change.held_written == 0
            ? QStringLiteral("Backup resumed")
            : QStringLiteral("Backup resumed: %1 held lines written").arg(change.held_written);
        if (change.dropped > 0)
            resumed += QStringLiteral(", the %1 oldest dropped").arg(change.dropped);
        trace_line(window_trace, resumed.toStdString());
        labelBackupState->setText(resumed);
        labelBackupState->setStyleSheet(QString());
        labelBackupState->setToolTip(QString());
    }
    if (change.kind != BackupChange::none || backup_->paused())
        write_backup_state();
}

// While paused the line says why and how many lines wait; once resumed it says so until the next
// pause.
void guiMain::write_backup_state()
{
    if (!backup_->paused())
        return;
    QString paused = QStringLiteral("Backup paused: ") + backup_->paused_reason()
        + QStringLiteral(", %1 lines held").arg(backup_->held_lines());
    if (backup_->dropped_lines() > 0)
        paused += QStringLiteral(", the %1 oldest dropped").arg(backup_->dropped_lines());
    labelBackupState->setText(paused);
    labelBackupState->setToolTip(paused + QStringLiteral(". ") + HELD_UNTIL_WRITABLE);
    labelBackupState->setStyleSheet(PAUSED_LINE_STYLE);
}

void guiMain::report_clock_read()
{
    const std::optional<ClockAnswer> answer = link_state_.take_clock_read_answer();
    if (!answer)
        return;
    show_normal_cursor();
    if (answer->not_responding)
        return;
    boxes_.queue(BoxKind::information, QStringLiteral("Read KLD-540C Clock"),
        QStringLiteral("Success\nKLD-540C Clock Reads: ") + clock_text(answer->time));
}

void guiMain::report_clock_reset()
{
    const std::optional<ClockAnswer> answer = link_state_.take_clock_reset_answer();
    if (!answer)
        return;
    show_normal_cursor();
    if (answer->not_responding)
        boxes_.queue(
            BoxKind::error, QStringLiteral("Reset KLD-540C Clock"), QStringLiteral("Failed to Reset the Clock"));
    else
        boxes_.queue(BoxKind::information, QStringLiteral("Reset KLD-540C Clock"),
            QStringLiteral("Success\nKLD-540C Clock Reset to: ") + clock_text(answer->time));
}

void guiMain::take_in_last_batch()
{
    trace_line(window_trace, "The session ends: taking in what the link has published");
    boxes_.drop_boxes_of([this] { insert_data(); });
}
