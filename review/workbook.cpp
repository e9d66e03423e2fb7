#include "review/workbook.h"

#include "review/classic_numbers.h"
#include "review/object_statistics.h"
#include "review/resistance_classes.h"
#include "review/whole_file.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <xlsxwriter.h>

namespace {

// A sheet of Excel's holds this many rows, the headings' among them.
constexpr std::size_t SHEET_ROWS = 1'048'576;
constexpr std::size_t MOST_MEASUREMENTS = SHEET_ROWS - 1;
constexpr qint64 COPY_CHUNK = 1 << 16;
// The characters a cell holds.
constexpr qsizetype CELL_CHARACTERS = 32'767;

struct SheetColumn {
    const char* heading;
    double width;  // in characters of the default font
};

// The measurements' sheet, column by column.
enum MeasurementColumn : lxw_col_t { DATE_TIME, RESISTANCE, PERIOD, VOLTAGE, OBJECT, JUDGEMENT };
constexpr std::array<SheetColumn, 6> MEASUREMENT_COLUMNS{{
    {"Date and Time", 19}, {"Resistance (\u03A9)", 14}, {"Electrification Period (s)", 24}, {"Test Voltage (V)", 16},
    {"Object", 32}, {"Verdict", 12},  // or "Class", or "Verdict or Class", by what the objects are judged by
}};

// The statistics' sheet.
enum StatisticsColumn : lxw_col_t {
    S_OBJECT,
    S_VOLTAGE,
    S_COUNT,
    S_LOWEST,
    S_HIGHEST,
    S_GEOMETRIC_MEAN,
    S_SPREAD,
    S_WITHIN,
    S_VERDICT,
    S_JUDGED_BY
};
constexpr std::array<SheetColumn, 10> STATISTICS_COLUMNS{{
    {"Object", 32},
    {"Test Voltage (V)", 16},
    {"Count", 8},
    {"Lowest (\u03A9)", 12},
    {"Highest (\u03A9)", 12},
    {"Geometric Mean (\u03A9)", 20},
    {"Spread of log10 R (decades)", 26},
    {"Within Limits", 14},
    {"Verdict", 24},
    {"Judged By", 60},
}};

const char* const DATE_TIME_FORMAT = "yyyy-mm-dd hh:mm:ss";
const char* const OHMS_FORMAT = "0.00E+00";
const char* const DECADES_FORMAT = "0.00";

struct Formats {
    lxw_format* heading;
    lxw_format* date_time;
    lxw_format* ohms;
    lxw_format* decades;
};

Formats add_formats(lxw_workbook* workbook)
{
    Formats formats{workbook_add_format(workbook), workbook_add_format(workbook), workbook_add_format(workbook),
        workbook_add_format(workbook)};
    format_set_bold(formats.heading);
    format_set_num_format(formats.date_time, DATE_TIME_FORMAT);
    format_set_num_format(formats.ohms, OHMS_FORMAT);
    format_set_num_format(formats.decades, DECADES_FORMAT);
    return formats;
}

// Writes cells of one sheet and keeps the first of the library's errors, so each call stays one line.
class SheetWriter {
public:
    SheetWriter(lxw_worksheet* sheet, const Formats& formats) : sheet_(sheet), formats_(formats) {}

    template <std::size_t N>
    void headings(const std::array<SheetColumn, N>& columns)
    {
        for (std::size_t c = 0; c < N; ++c) {
            keep(worksheet_set_column(sheet_, lxw_col_t(c), lxw_col_t(c), columns[c].width, nullptr));
            text(0, lxw_col_t(c), QString::fromUtf8(columns[c].heading), formats_.heading);
        }
        worksheet_freeze_panes(sheet_, 1, 0);
    }

    // A text longer than a cell holds (a description edited by hand) is cut there rather than
    // failing the whole workbook.
    void text(lxw_row_t row, lxw_col_t column, const QString& text, lxw_format* format = nullptr)
    {
        if (!text.isEmpty())
            keep(worksheet_write_string(sheet_, row, column, text.left(CELL_CHARACTERS).toUtf8().constData(), format));
    }

    void number(lxw_row_t row, lxw_col_t column, double value, lxw_format* format = nullptr)
    {
        keep(worksheet_write_number(sheet_, row, column, value, format));
    }

    // A real date-time cell; a date Excel cannot hold (before 1900) as its text.
    void date_time(lxw_row_t row, lxw_col_t column, const DateTime& when)
    {
        if (!when.is_valid() || when.year < 1900) {
            text(row, column, QString::fromStdString(when.text()));
            return;
        }
        lxw_datetime cell{when.year, when.month, when.day, when.hour, when.minute, double(when.second)};
        keep(worksheet_write_datetime(sheet_, row, column, &cell, formats_.date_time));
    }

    void filter(lxw_row_t last_row, lxw_col_t last_column)
    {
        keep(worksheet_autofilter(sheet_, 0, 0, last_row, last_column));
    }

    const Formats& formats() const { return formats_; }
    lxw_error error() const { return error_; }

private:
    void keep(lxw_error error)
    {
        if (error_ == LXW_NO_ERROR)
            error_ = error;
    }

    lxw_worksheet* sheet_;
    Formats formats_;
    lxw_error error_ = LXW_NO_ERROR;
};

// The heading of the column of verdicts or classes, as the objects are judged.
QString judgement_heading_of(const TestObjects& objects, const ObjectSettings& settings)
{
    bool classed = false;
    bool judged = false;
    for (const TestObject& object : objects.objects) {
        const LimitSetting setting = settings.of(object.description);
        classed = classed || classes_named(setting) != nullptr;
        judged = judged || gives_verdicts(setting);
    }
    return judgement_heading(judged, classed);
}

lxw_error write_measurements(
    SheetWriter& sheet, const ReviewData& data, const TestObjects& objects, const ObjectSettings& settings)
{
    sheet.headings(MEASUREMENT_COLUMNS);
    sheet.text(0, JUDGEMENT, judgement_heading_of(objects, settings), sheet.formats().heading);
    lxw_row_t row = 0;
    for (const TestObject& object : objects.objects) {
        const LimitSetting setting = settings.of(object.description);
        const QString name = description_or_note(object.description);
        for (const std::size_t index : object.measurements) {
            const Measurement& m = data.measurements[index].measurement;
            ++row;
            sheet.date_time(row, DATE_TIME, m.date_time);
            sheet.number(row, RESISTANCE, m.resistance, sheet.formats().ohms);
            sheet.number(row, PERIOD, m.period);
            sheet.number(row, VOLTAGE, m.voltage().volts);
            sheet.text(row, OBJECT, name);
            sheet.text(row, JUDGEMENT, measurement_judgement(setting, m.resistance));
        }
    }
    sheet.filter(row, JUDGEMENT);
    return sheet.error();
}

// What a line of the statistics is of, and how it is judged.
struct StatisticsLine {
    const ReviewData& data;
    const LimitSetting& setting;
    const QString& typed_source;
};

// One line of the statistics: of a whole object, or of its measurements at one voltage.
void write_statistics_row(SheetWriter& sheet, lxw_row_t row, const QString& name, const ResistanceStatistics& s,
    const StatisticsLine& line, const std::vector<std::size_t>& measurements)
{
    const LimitSetting& setting = line.setting;
    const Formats& f = sheet.formats();
    sheet.text(row, S_OBJECT, name);
    sheet.number(row, S_COUNT, double(s.count));
    sheet.number(row, S_LOWEST, s.lowest, f.ohms);
    sheet.number(row, S_HIGHEST, s.highest, f.ohms);
    if (s.geometric_mean)
        sheet.number(row, S_GEOMETRIC_MEAN, *s.geometric_mean, f.ohms);
    else
        sheet.text(row, S_GEOMETRIC_MEAN, geometric_mean_text(s));
    if (s.log_spread)
        sheet.number(row, S_SPREAD, *s.log_spread, f.decades);
    if (const ClassPreset* preset = classes_named(setting)) {
        sheet.text(row, S_VERDICT, classes_of_text(*preset, line.data, measurements));
    } else if (gives_verdicts(setting)) {
        sheet.number(row, S_WITHIN, double(s.within));
        sheet.text(row, S_VERDICT, pass_or_fail(s));
    }
    sheet.text(row, S_JUDGED_BY, setting_text(setting, line.typed_source));
}

lxw_error write_statistics(SheetWriter& sheet, const ReviewData& data, const TestObjects& objects,
    const ObjectSettings& settings, const QString& typed_source)
{
    sheet.headings(STATISTICS_COLUMNS);
    lxw_row_t row = 0;
    for (const TestObject& object : objects.objects) {
        const LimitSetting setting = settings.of(object.description);
        const StatisticsLine line{data, setting, typed_source};
        const QString name = description_or_note(object.description);
        const ObjectStatistics statistics = object_statistics(data, object, setting.limits);
        write_statistics_row(sheet, ++row, name, statistics.all, line, object.measurements);
        for (const VoltageStatistics& at : statistics.by_voltage) {
            write_statistics_row(sheet, ++row, name, at.statistics, line, at.measurements);
            sheet.number(row, S_VOLTAGE, voltages[at.voltage_code].volts);
        }
    }
    sheet.filter(row, S_JUDGED_BY);
    ++row;
    for (const QString& line : doubles_report(data, objects))
        sheet.text(++row, S_OBJECT, line.trimmed());
    return sheet.error();
}

QString cannot_write(const QString& path, const QString& reason)
{
    return QStringLiteral("The workbook %1 could not be written: %2").arg(QDir::toNativeSeparators(path), reason);
}

// The library's words for what failed ("Zip generic error ZIP_ERRNO while creating the xlsx
// file."), and the system's, where a file operation failed ("File too large").
QString library_reason(lxw_error error, int system_error)
{
    QString reason = QString::fromUtf8(lxw_strerror(error));
    if (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    const bool file_operation = error == LXW_ERROR_CREATING_XLSX_FILE || error == LXW_ERROR_CREATING_TMPFILE
        || error == LXW_ERROR_ZIP_FILE_OPERATION;
    if (file_operation && system_error != 0)
        reason += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(system_error));
    return reason;
}

// The library takes its file by an 8-bit name: the system's code page on Windows.
std::optional<QByteArray> library_name(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (QFile::decodeName(name) != path)
        return std::nullopt;
    return name;
}

// Lays the workbook out in a temporary file of the library's writing: empty when it is whole.
QString write_into(const QByteArray& file_name, const QByteArray& scratch_folder, const ReviewData& data,
    const TestObjects& objects, const ObjectSettings& settings, const QString& typed_source)
{
    // The library writes every number, dates and column widths among them, with printf.
    const ClassicNumbersOnThisThread classic_numbers;
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(scratch_folder.constData());
    lxw_workbook* workbook = workbook_new_opt(file_name.constData(), &options);
    if (!workbook)
        return QStringLiteral("the library could not start it (out of memory?)");
    const Formats formats = add_formats(workbook);
    SheetWriter measurements(workbook_add_worksheet(workbook, MEASUREMENTS_SHEET.toUtf8().constData()), formats);
    SheetWriter statistics(workbook_add_worksheet(workbook, STATISTICS_SHEET.toUtf8().constData()), formats);
    const lxw_error laid_out = write_measurements(measurements, data, objects, settings) != LXW_NO_ERROR
        ? measurements.error()
        : write_statistics(statistics, data, objects, settings, typed_source);
    // Closing writes the file, and frees the workbook whatever happened.
    errno = 0;
    const lxw_error closed = workbook_close(workbook);
    const int system_error = errno;
    if (laid_out != LXW_NO_ERROR)
        return library_reason(laid_out, 0);
    if (closed != LXW_NO_ERROR)
        return library_reason(closed, system_error) + QStringLiteral(" (is the disk full?)");
    return {};
}

// From the library's temporary file into place, whole or not at all.
QString copy_into_place(QFile& from, const QString& path)
{
    if (const QString planted = planted_link_problem(path); !planted.isEmpty())
        return planted;
    QSaveFile to(path);
    if (!to.open(QIODevice::WriteOnly))
        return to.errorString() + QStringLiteral(": choose a folder that is there and that you may write in");
    if (!from.open(QIODevice::ReadOnly))
        return from.errorString();
    while (!from.atEnd()) {
        const QByteArray chunk = from.read(COPY_CHUNK);
        if (chunk.isEmpty() || to.write(chunk) != chunk.size()) {
            // A short write sets no error of its own: the disk took what it had room for.
            const QString reason = to.error() != QFileDevice::NoError ? to.errorString()
                : from.error() != QFileDevice::NoError                ? from.errorString()
                                                                      : QStringLiteral("the disk took only part of it");
            to.cancelWriting();
            return reason + QStringLiteral(" (is the disk full?)");
        }
    }
    // Where a spreadsheet holds the earlier file open, it cannot be replaced.
    if (!to.commit())
        return to.errorString() + QStringLiteral(" (is it open in a spreadsheet?)");
    return {};
}

}

QString write_workbook(const ReviewData& data, const TestObjects& objects, const ObjectSettings& settings,
    const QString& typed_source, const QString& path)
{
    std::size_t count = 0;
    for (const TestObject& object : objects.objects)
        count += object.measurements.size();
    if (count > MOST_MEASUREMENTS)
        return cannot_write(path,
            QStringLiteral("a sheet holds at most %1 measurements and these are %2; open fewer backup files")
                .arg(MOST_MEASUREMENTS)
                .arg(count));
    QTemporaryFile scratch(QDir(QDir::tempPath()).filePath(QStringLiteral("tesmar-workbook-XXXXXX.xlsx")));
    if (!scratch.open())
        return cannot_write(path,
            QStringLiteral("no temporary file could be made in %1: %2")
                .arg(QDir::toNativeSeparators(QDir::tempPath()), scratch.errorString()));
    scratch.close();
    const std::optional<QByteArray> scratch_name = library_name(scratch.fileName());
    const std::optional<QByteArray> scratch_folder = library_name(QDir::tempPath());
    if (!scratch_name || !scratch_folder)
        return cannot_write(path,
            QStringLiteral("the temporary folder %1 has a name the system's code page cannot write")
                .arg(QDir::toNativeSeparators(QDir::tempPath())));
    if (const QString problem = write_into(*scratch_name, *scratch_folder, data, objects, settings, typed_source);
        !problem.isEmpty())
        return cannot_write(path, problem);
    if (const QString problem = copy_into_place(scratch, path); !problem.isEmpty())
        return cannot_write(path, problem);
    return {};
}
