#include "export/calc_loader.h"

#include "packaging/program_layout.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <atomic>
#include <exception>
#include <string>
#include <utility>

namespace {
const QString PLUGIN_FILE = QStringLiteral("libtesmar_calc.so");
const char* const ENTRY_POINT = "tesmar_open_calc_spreadsheet";
const char* const DROP_ENTRY_POINT = "tesmar_drop_calc_connection";
// A UNO connection string, e.g. socket,host=127.0.0.1,port=2002;urp; unset for the user's office.
const char* const OFFICE_VARIABLE = "TESMAR_OFFICE";
const std::string CALC_NEEDED = "LibreOffice Calc is needed to copy measurements to a spreadsheet on this system "
                                "(see the README for how to install it)";

// Anything but a SpreadsheetError that comes out of the office's bridge becomes one, so that it
// reaches the operator as a failed export instead of ending the program.
template <typename Call>
auto guarded(Call call) -> decltype(call())
{
    try {
        return call();
    } catch (const SpreadsheetError&) {
        throw;
    } catch (const std::exception& error) {
        throw SpreadsheetError(std::string("LibreOffice Calc failed: ") + error.what());
    } catch (...) {
        throw SpreadsheetError("LibreOffice Calc failed with an error it did not describe");
    }
}

class PluginSpreadsheet final : public Spreadsheet {
public:
    explicit PluginSpreadsheet(std::unique_ptr<Spreadsheet> sheet) : sheet_(std::move(sheet)) {}

    SheetRoom writable_room() override
    {
        return guarded([this] { return sheet_->writable_room(); });
    }
    void show() override
    {
        guarded([this] { sheet_->show(); });
    }
    void align_active_cell_left() override
    {
        guarded([this] { sheet_->align_active_cell_left(); });
    }
    void set_active_value(const QVariant& value) override
    {
        guarded([&] { sheet_->set_active_value(value); });
    }
    double active_column_width() override
    {
        return guarded([this] { return sheet_->active_column_width(); });
    }
    void set_active_column_width(double characters) override
    {
        guarded([&] { sheet_->set_active_column_width(characters); });
    }
    double characters_for(const QString& text) override
    {
        return guarded([&] { return sheet_->characters_for(text); });
    }
    void select_offset(int rows, int columns) override
    {
        guarded([&] { sheet_->select_offset(rows, columns); });
    }
    void flush() override
    {
        guarded([this] { sheet_->flush(); });
    }

private:
    std::unique_ptr<Spreadsheet> sheet_;
};

std::string local_path(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }

using DropCalcConnection = void (*)();
// Set once the plugin is loaded; read by whichever thread gives up on the office.
std::atomic<DropCalcConnection> drop_calc_connection{nullptr};
}

OpenCalcSpreadsheet load_calc_plugin(const QStringList& folders)
{
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(PLUGIN_FILE);
        if (!QFileInfo::exists(path))
            continue;
        // Never unloaded: the spreadsheets it makes outlive the export that asked for them.
        QLibrary library(path);
        const auto open = reinterpret_cast<OpenCalcSpreadsheet>(library.resolve(ENTRY_POINT));
        const auto drop = reinterpret_cast<DropCalcConnection>(library.resolve(DROP_ENTRY_POINT));
        if (!open || !drop)
            throw SpreadsheetError(CALC_NEEDED + "; its plugin " + local_path(path)
                + " could not be loaded: " + library.errorString().toStdString());
        drop_calc_connection.store(drop);
        return open;
    }
    throw SpreadsheetError(CALC_NEEDED + "; its plugin " + PLUGIN_FILE.toStdString() + " was not found in "
        + local_path(folders.join(QStringLiteral(", "))));
}

std::unique_ptr<Spreadsheet> open_calc_spreadsheet(OpenCalcSpreadsheet open)
{
    const QByteArray office = qgetenv(OFFICE_VARIABLE);
    std::unique_ptr<Spreadsheet> sheet(guarded([&] { return open(office.isEmpty() ? nullptr : office.constData()); }));
    if (!sheet)
        throw SpreadsheetError("LibreOffice Calc could not be reached: open a spreadsheet in it and try again");
    return std::make_unique<PluginSpreadsheet>(std::move(sheet));
}

// Loaded once; a load that failed is tried again by the next export, after LibreOffice has been
// installed.
std::unique_ptr<Spreadsheet> obtain_spreadsheet()
{
    static const OpenCalcSpreadsheet open = load_calc_plugin(plugin_folders());
    return open_calc_spreadsheet(open);
}

void drop_spreadsheet_connection()
{
    if (const auto drop = drop_calc_connection.load())
        drop();
}
