#pragma once
// A main window built over the emulated link in virtual time: boxes recorded, the backup file in a
// temporary folder, streamed exports recorded ("Copy to Excel" runs the program's own export).
// Tests reach the window's controls by name, as `guiMain` names its members.

#include "testbed/emulated_link.h"
#include "testbed/memory_sheet.h"
#include "testbed/named_control.h"
#include "window/gui_main.h"
#include "window/measurement_table_model.h"

#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

inline void PrintTo(const RecordedBox& box, std::ostream* out)
{
    *out << "{" << static_cast<int>(box.kind) << ", \"" << box.title << "\", \"" << box.text << "\"}";
}

// A measurement of 1 March 2024, at 09:mm:ss.
inline Measurement taken_at(
    int minute, int second = 0, double ohms = 1.0e5, int period = 15, std::uint8_t voltage_code = 6)
{
    return {DateTime{2024, 3, 1, 9, minute, second}, ohms, period, voltage_code};
}

struct WindowFixture : EmulatedLink {
    QTemporaryDir folder;
    QMainWindow root;
    // The row of each streamed export.
    std::vector<RowTexts> exported;
    // Runs inside each streamed export, after it has been recorded; may throw.
    std::function<void(const RowTexts&)> during_export;
    // Where "Copy to Excel" writes: the running spreadsheet program unless a test points it at a
    // sheet of its own (copies_go_to).
    SheetConnection::Obtain reach_copy_sheet;
    SheetConnection copy_sheet{[this] { return reach_copy_sheet ? reach_copy_sheet() : obtain_spreadsheet(); }};
    // How File > Exit and the close button end the program; a test that uses them sets it, since
    // the program's own end kills the process.
    std::function<void()> end_in_order;
    // Last, so that it ends first: its export thread records into the members above.
    std::unique_ptr<guiMain> window;

    explicit WindowFixture(MeterModel model = MeterModel::kld_540c) : EmulatedLink(model) {}

    // The link's first tick, then the window, as the program starts them.
    guiMain& start_program(const QString& backup_folder = {})
    {
        start();
        return build_window(backup_folder);
    }
    guiMain& build_window(const QString& backup_folder = {})
    {
        WindowSeams seams(&notices, &clock, backup_folder.isEmpty() ? folder.path() : backup_folder);
        seams.review_notices = &notices;
        seams.end_in_order = [this] {
            if (!end_in_order)
                throw std::logic_error("the test ended the program without setting end_in_order");
            end_in_order();
        };
        seams.run_export = [this](const ExportJob& job) {
            if (job.kind == ExportKind::copy)
                return run_transfer(copy_sheet, job);
            exported.push_back(job.rows.front());
            if (during_export)
                during_export(job.rows.front());
        };
        window = std::make_unique<guiMain>(&root, state, std::move(seams));
        return *window;
    }

    // "Acquire All Data", the tick that serves it, and the intake run that takes the batch in,
    // with the exports it asked for.
    void download()
    {
        control<QPushButton>("buttonAcquire")->click();
        tick();
        window->insert_data();
        window->wait_for_exports();
    }

    void copies_go_to(ExportsTo& exports) { reach_copy_sheet = exports.obtain(); }

    // The window's control of that name; a test that asks for a missing one fails, saying which.
    template <typename Control>
    Control* control(const char* name) const
    {
        return named_control<Control>(root, QString::fromLatin1(name));
    }
    // The rows behind the table `datatree`.
    MeasurementTableModel& table_rows() const
    {
        auto* rows = qobject_cast<MeasurementTableModel*>(control<QTableView>("datatree")->model());
        if (!rows)
            throw std::runtime_error("the table datatree shows no measurement rows");
        return *rows;
    }

    QString backup_path() const { return window->backup_file().name(); }
    QByteArray backup_bytes() const
    {
        QFile file(backup_path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The backup file's text with each line ended by '\n', whichever line end the system writes.
    QString backup_text() const
    {
        QFile file(backup_path());
        return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(file.readAll()) : QString();
    }
    int rows() const { return table_rows().rowCount(); }
    // The count line over the table, `labelMeas`.
    QString count_line() const { return control<QLabel>("labelMeas")->text(); }
    QString cell(int row, int column) const { return table_rows().row(row)[static_cast<std::size_t>(column)]; }
};
