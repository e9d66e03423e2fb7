// The measurement intake: every 500 ms it writes the status line, takes in a published batch,
// appends it to the backup file, restores the cursor once a request has been answered and shows
// the results of the clock requests.

#include "intake.h"

#include "gui_main.h"
#include "link_clock.h"
#include "notices.h"
#include "printable_text.h"
#include "trace.h"
#include "transferData.h"
#include "uploadData.h"

#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>

#include <chrono>
#include <exception>

namespace {

constexpr std::chrono::milliseconds INTAKE_PERIOD{500};
constexpr int UPGRADE_ENDED = 100;
const QString NOT_CONNECTED = QStringLiteral("Not Connected  ");
const QString EXPORT_FAILED = QStringLiteral("Copy to Excel Failed");

const char* true_false(bool value)
{
    return value ? "True" : "False";
}

// The meter's time from the last valid clock reply.
QString returned_time_text()
{
    std::optional<DateTime> time;
    {
        std::lock_guard lock(Connect::link_state_lock);
        time = Connect::returned_time;
    }
    return time ? QString::fromStdString(time->clock_text()) : QString();
}

QVariantList export_values(const MeasurementTexts& texts, const Measurement& measurement)
{
    return {QString::fromStdString(texts.date_time), QString::fromStdString(texts.resistance), measurement.period,
        measurement.voltage().volts};
}

}

QString measurement_count_text(int datapoints)
{
    return QString::number(datapoints) + QStringLiteral(" Measurements Received");
}

bool item_exists(const MeasurementTableModel& treeview, const RowTexts& item)
{
    return treeview.holds_date_time(item[MeasurementTableModel::Time]);
}

QString status_text(
    int firmware_update_progress, bool connection, bool kld540c_mismatch, const QString& model, const QString& version)
{
    if (firmware_update_progress == UPGRADE_ENDED)
        return QStringLiteral("Restart  ");
    if (firmware_update_progress != 0)
        return QStringLiteral("Connected  ");
    if (connection && !kld540c_mismatch)
        return QStringLiteral("Connected ") + printable_text(model) + QLatin1Char(' ') + printable_text(version);
    return NOT_CONNECTED;
}

void guiMain::insert_data()
{
    intake_timer_.start(INTAKE_PERIOD);
    // A box shown by this run turns the event loop; a run started from there waits for the next
    // turn, so one batch is taken in whole before the next.
    if (intake_running_)
        return;
    QScopedValueRollback running(intake_running_, true);

    write_status_line();
    if (Connect::data_available_flag.load())
        take_in_batch();
    else if (Connect::kld540c_not_responding.load())
        show_normal_cursor();
    // A download that brought no good measurement is answered too; the link has said why.
    if (Connect::no_good_records_flag.exchange(false))
        show_normal_cursor();
    report_clock_read();
    report_clock_reset();
}

void guiMain::write_status_line()
{
    const int progress = Connect::firmware_update_progress.load();
    const bool connection = Connect::connection.load();
    const bool mismatch = Connect::kld540c_mismatch.load();
    QString model, version;
    if (connection && !mismatch) {
        std::lock_guard lock(Connect::link_state_lock);
        model = Connect::model;
        version = Connect::version;
    }
    const QString status = status_text(progress, connection, mismatch, model, version);
    label_connection->setText(status);
    if (status == NOT_CONNECTED) {
        trace_line(std::string("Connect.connection=") + true_false(connection));
        trace_line(std::string("Connect.kld540c_mismatch=") + true_false(mismatch));
    }
}

void guiMain::take_in_batch()
{
    Connect::data_available_flag = false;
    show_normal_cursor();
    const std::vector<Measurement> batch = Connect::copy_batch();

    const QString description = enterDescription ? enterDescription->text() : QString();
    const QString recorded_on = QString::fromStdString(DateTime::from_qt(seams_.clock->local_now()).text());
    if (backup_->exists() && !backup_->append(header_block(description, recorded_on)))
        seams_.notices->show_box(BoxKind::error, BACKUP_WRITE_FAILED, NO_BACKUPS);

    std::optional<QString> export_error;
    for (const Measurement& measurement : batch)
        take_in_measurement(measurement, export_error);
    if (export_error)
        seams_.notices->show_box(BoxKind::warning, EXPORT_FAILED,
            QStringLiteral("The new measurements could not be sent to the spreadsheet: ") + *export_error
                + QStringLiteral("\nThey are in the table and the backup file; use \"Copy to Excel\" to copy them."));
}

// After an export has failed, the rest of the batch is not offered to the spreadsheet again: the
// operator is told once, and its active cell is no longer where the next record belongs.
void guiMain::take_in_measurement(const Measurement& measurement, std::optional<QString>& export_error)
{
    const MeasurementTexts texts = measurement_texts(measurement);
    const RowTexts row = row_texts(texts);
    if (item_exists(*datatreeRows, row))
        return;
    datatreeRows->append_row(row);
    ++datapoints;
    labelMeas->setText(measurement_count_text(datapoints));
    if (backup_->exists() && !backup_->append({QString::fromStdString(measurement_line(measurement))}))
        seams_.notices->show_box(BoxKind::error, BACKUP_WRITE_FAILED, FILE_MAY_BE_OPEN);
    if (!Connect::acquire_single_data_points_flag.load() || export_error)
        return;
    try {
        export_measurement(export_values(texts, measurement));
    } catch (const std::exception& error) {
        export_error = QString::fromLocal8Bit(error.what());
    }
}

void guiMain::export_measurement(const QVariantList& values)
{
    if (seams_.streamed_export)
        seams_.streamed_export(values);
    else
        transfer(values, fillVar, checkboxTimestampVal, checkboxEpVal, checkboxVoltagesVal, 1);
}

void guiMain::report_clock_read()
{
    if (!Connect::clock_read.load())
        return;
    Connect::clock_read = false;
    show_normal_cursor();
    if (Connect::kld540c_not_responding.load())
        return;
    seams_.notices->show_box(BoxKind::information, QStringLiteral("Read KLD-540C Clock"),
        QStringLiteral("Success\nKLD-540C Clock Reads: ") + returned_time_text());
}

void guiMain::report_clock_reset()
{
    if (!Connect::clock_reset.load())
        return;
    Connect::clock_reset = false;
    show_normal_cursor();
    if (Connect::kld540c_not_responding.load())
        seams_.notices->show_box(
            BoxKind::error, QStringLiteral("Reset KLD-540C Clock"), QStringLiteral("Failed to Reset the Clock"));
    else
        seams_.notices->show_box(BoxKind::information, QStringLiteral("Reset KLD-540C Clock"),
            QStringLiteral("Success\nKLD-540C Clock Reset to: ") + returned_time_text());
}
