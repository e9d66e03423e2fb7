#include "tools/command_line.h"

#include "tools/application_answer.h"
#include "review/chart_picture.h"
#include "review/resistance_classes.h"
#include "review/test_report.h"
#include "review/workbook.h"

#include <QCommandLineParser>

namespace {
[[noreturn]] void usage_error(const QString& message) { throw UsageError(message.toStdString()); }

struct CommandWords {
    const char* words;
    Command command;
};
const CommandWords COMMANDS[] = {
    {"list", Command::list},
    {"identify", Command::identify},
    {"download", Command::download},
    {"stream", Command::stream},
    {"clock get", Command::clock_get},
    {"clock set", Command::clock_set},
    {"upgrade", Command::upgrade},
    {"report", Command::report},
    {"plot", Command::plot},
    {"summary", Command::summary},
    {"export", Command::export_workbook},
};

QString words_of(Command command)
{
    for (const auto& [words, listed] : COMMANDS)
        if (listed == command)
            return QLatin1String(words);
    return QStringLiteral("help");
}

bool talks_to_meter(Command command)
{
    return command != Command::list && command != Command::help && command != Command::version
        && !reads_backups(command);
}

bool is_download(Command command) { return command == Command::download; }

// The commands that judge test objects by limits or name their classes.
bool judges(Command command)
{
    return command == Command::summary || command == Command::report || command == Command::export_workbook;
}

// The commands that write --output.
bool writes_output(Command command) { return draws(command) || command == Command::export_workbook; }

Fill fill_from(const QString& value)
{
    if (value == QLatin1String("vertical"))
        return Fill::vertical;
    if (value == QLatin1String("horizontal"))
        return Fill::horizontal;
    usage_error(QStringLiteral("--fill takes vertical or horizontal, not '%1'").arg(value));
}

Limits limits_from(const QString& value)
{
    const LimitsReading reading = read_limits(value);
    if (!reading.limits)
        usage_error(QStringLiteral("--limits: ") + reading.problem);
    return *reading.limits;
}

const ClassPreset* classes_from(const QString& value)
{
    const ClassPreset& esd = esd_material_classes();
    if (value != QLatin1String(esd.name))
        usage_error(QStringLiteral("--class takes %1, not '%2'").arg(QLatin1String(esd.name), value));
    return &esd;
}

std::chrono::seconds seconds_from(const QString& value)
{
    bool is_number = false;
    const int seconds = value.toInt(&is_number);
    if (!is_number || seconds <= 0)
        usage_error(QStringLiteral("--timeout takes a whole number of seconds above 0, not '%1'").arg(value));
    return std::chrono::seconds(seconds);
}

// One option: how the parser knows it, what the help says of it, the commands it goes with and
// where its value goes. A new option is one more row and its field in Invocation.
struct OptionRow {
    const char* name;
    // Empty for a switch.
    const char* value_name;
    // Lines of the help text, after the option's name.
    const char* help;
    bool (*goes_with)(Command);
    // A switch gets an empty value.
    void (*store)(Invocation&, const QString& value);
};
const OptionRow OPTIONS[] = {
    {"port", "NAME",
        "The meter's port: a port name (ttyUSB0, COM3) or a device path.\n"
        "Without it, the first port in name order whose hardware ID\n"
        "contains VID:PID=0403:6015.",
        talks_to_meter, [](Invocation& invocation, const QString& value) { invocation.port = value; }},
    {"csv", "FILE", "download: write the lines to FILE instead of standard output.", is_download,
        [](Invocation& invocation, const QString& value) { invocation.csv_file = value; }},
    {"sheet", "",
        "download: also write the measurements at the active cell of the\n"
        "spreadsheet open in the running Excel (Windows) or LibreOffice\n"
        "Calc (elsewhere), as the window's \"Copy to Excel\" does: one\n"
        "measurement per row, date and time, resistance, period, voltage.",
        is_download, [](Invocation& invocation, const QString&) { invocation.sheet = true; }},
    {"fill", "DIRECTION",
        "download --sheet: vertical (one measurement per row, the default)\n"
        "or horizontal (one per column).",
        is_download,
        [](Invocation& invocation, const QString& value) { invocation.sheet_layout.fill = fill_from(value); }},
    {"no-date", "", "download --sheet: leave out the date and time.", is_download,
        [](Invocation& invocation, const QString&) { invocation.sheet_layout.date_time = false; }},
    {"no-period", "", "download --sheet: leave out the electrification period.", is_download,
        [](Invocation& invocation, const QString&) { invocation.sheet_layout.period = false; }},
    {"no-voltage", "", "download --sheet: leave out the test voltage.", is_download,
        [](Invocation& invocation, const QString&) { invocation.sheet_layout.voltage = false; }},
    {"image", "FILE",
        "upgrade: send FILE instead of the image for the meter's model. The\n"
        "meter's model must still be one that can be upgraded.",
        [](Command command) { return command == Command::upgrade; },
        [](Invocation& invocation, const QString& value) { invocation.image_file = value; }},
    {"yes", "",
        "upgrade: upgrade without asking first. Without it upgrade asks on\n"
        "the terminal, and refuses (status 2) where standard input is none.",
        [](Command command) { return command == Command::upgrade; },
        [](Invocation& invocation, const QString&) { invocation.yes = true; }},
    {"output", "FILE",
        "report, plot, export: the file to write: a PDF report, a .png or\n"
        ".svg picture, an .xlsx workbook.",
        writes_output, [](Invocation& invocation, const QString& value) { invocation.output = value; }},
    {"title", "TEXT", "report: the report's title instead of \"Resistance Test Report\".",
        [](Command command) { return command == Command::report; },
        [](Invocation& invocation, const QString& value) { invocation.title = value; }},
    {"limits", "LOW..HIGH",
        "summary, report, export: judge each test object by these limits in\n"
        "ohms, either side open (1e4..1e11, ..1e9, 1e6..), numbers with a\n"
        "decimal point whatever the locale. A measurement on a limit is\n"
        "within.",
        judges, [](Invocation& invocation, const QString& value) { invocation.limits = limits_from(value); }},
    {"class", "NAME",
        "summary, report, export: name each test object's class instead;\n"
        "NAME esd: the ESD material classes of ANSI/ESD S541, conductive\n"
        "below 1e4 ohms, dissipative from 1e4 to below 1e11 ohms,\n"
        "insulative from 1e11 ohms. A class is no verdict: summary's status\n"
        "stays 0; --limits judges.",
        judges, [](Invocation& invocation, const QString& value) { invocation.classes = classes_from(value); }},
    {"verbose", "",
        "Write the trace lines of the link and the upgrade (bytes\n"
        "received, checksums, model) to standard error.",
        [](Command) { return true; }, [](Invocation& invocation, const QString&) { invocation.verbose = true; }},
    {"timeout", "SECONDS",
        "Stop the command with status 1 when it has not finished after\n"
        "SECONDS, so that a device that keeps sending or a port that hangs\n"
        "cannot keep it running. Defaults: identify 50, download 90,\n"
        "clock get and clock set 60; for stream each step (identifying\n"
        "the meter, then each wait for a measurement) 50; for upgrade\n"
        "identifying the meter 50, after which the upgrade is never cut\n"
        "short: a meter stopped half-written is worse than a slow one.\n"
        "Each covers a meter still sending the rest of a download that\n"
        "was cut short, which it finishes before it answers (up to 30 s).",
        talks_to_meter,
        [](Invocation& invocation, const QString& value) { invocation.time_limit = seconds_from(value); }},
};

const QCommandLineOption HELP_OPTION({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this text."));
const QCommandLineOption VERSION_OPTION(QStringLiteral("version"), QStringLiteral("Show meterctl's version."));

bool takes_value(const OptionRow& row) { return *row.value_name != '\0'; }

QString dashed(const OptionRow& row) { return QStringLiteral("--") + QLatin1String(row.name); }

void add_options(QCommandLineParser& parser)
{
    parser.addOption(HELP_OPTION);
    parser.addOption(VERSION_OPTION);
    for (const OptionRow& row : OPTIONS)
        parser.addOption(
            QCommandLineOption(QLatin1String(row.name), QLatin1String(row.help), QLatin1String(row.value_name)));
}

void store_option(const QCommandLineParser& parser, const OptionRow& row, Invocation& invocation)
{
    if (!takes_value(row)) {
        row.store(invocation, {});
        return;
    }
    const QStringList values = parser.values(QLatin1String(row.name));
    if (values.size() > 1)
        usage_error(dashed(row) + QStringLiteral(" given twice"));
    if (values.front().isEmpty())
        usage_error(dashed(row) + QStringLiteral(" needs a value"));
    row.store(invocation, values.front());
}

// The command, and the words after it that name files (report, plot and summary).
Command command_from(const QStringList& words, QStringList& files)
{
    if (words.isEmpty())
        usage_error(QStringLiteral("no command given"));
    for (const auto& [text, command] : COMMANDS) {
        const QStringList command_words = QString::fromLatin1(text).split(QLatin1Char(' '));
        if (words.mid(0, command_words.size()) != command_words)
            continue;
        if (reads_backups(command)) {
            files = words.mid(command_words.size());
            if (files.isEmpty())
                usage_error(QStringLiteral("%1 needs one or more backup files").arg(QLatin1String(text)));
            return command;
        }
        if (words.size() > command_words.size())
            usage_error(QStringLiteral("unexpected argument '%1' after %2")
                            .arg(words[command_words.size()], QLatin1String(text)));
        return command;
    }
    if (words.front() == QLatin1String("clock"))
        usage_error(QStringLiteral("clock takes get or set"));
    usage_error(QStringLiteral("unknown command '%1'").arg(words.front()));
}

// What report, plot and export need besides their files.
void check_output(const Invocation& invocation)
{
    if (!writes_output(invocation.command))
        return;
    if (!invocation.output)
        usage_error(words_of(invocation.command) + QStringLiteral(" needs --output FILE"));
    if (invocation.command == Command::plot && !is_picture_name(*invocation.output))
        usage_error(QStringLiteral("plot writes .png or .svg pictures, not '%1'").arg(*invocation.output));
    if (invocation.command == Command::report && !invocation.output->endsWith(REPORT_SUFFIX, Qt::CaseInsensitive))
        usage_error(QStringLiteral("report writes .pdf documents, not '%1'").arg(*invocation.output));
    if (invocation.command == Command::export_workbook
        && !invocation.output->endsWith(WORKBOOK_SUFFIX, Qt::CaseInsensitive))
        usage_error(QStringLiteral("export writes .xlsx workbooks, not '%1'").arg(*invocation.output));
}
}

ObjectSettings settings_given(const Invocation& invocation)
{
    ObjectSettings settings;
    if (invocation.limits)
        settings.others = LimitSetting{LimitSetting::Kind::limits, *invocation.limits};
    else if (invocation.classes)
        settings.others = LimitSetting{LimitSetting::Kind::esd_classes, {}};
    return settings;
}

bool draws(Command command) { return command == Command::report || command == Command::plot; }

bool reads_backups(Command command)
{
    return draws(command) || command == Command::summary || command == Command::export_workbook;
}

Invocation parse_command_line(const QStringList& arguments)
{
    QCommandLineParser parser;
    add_options(parser);
    // The parser takes the first argument for the program's name.
    if (!parser.parse(QStringList{QStringLiteral("meterctl")} + arguments))
        usage_error(parser.errorText());
    if (parser.isSet(HELP_OPTION))
        return Invocation{};
    if (parser.isSet(VERSION_OPTION)) {
        Invocation version;
        version.command = Command::version;
        return version;
    }

    Invocation invocation;
    invocation.command = command_from(parser.positionalArguments(), invocation.backup_files);
    for (const OptionRow& row : OPTIONS) {
        if (!parser.isSet(QLatin1String(row.name)))
            continue;
        if (!row.goes_with(invocation.command))
            usage_error(words_of(invocation.command) + QStringLiteral(" takes no ") + dashed(row));
        store_option(parser, row, invocation);
    }
    if (!invocation.sheet && invocation.sheet_layout != ColumnLayout{})
        usage_error(QStringLiteral("--fill, --no-date, --no-period and --no-voltage go with --sheet"));
    if (invocation.limits && invocation.classes)
        usage_error(QStringLiteral("give --limits or --class, not both"));
    check_output(invocation);
    return invocation;
}

std::chrono::seconds default_time_limit(Command command)
{
    using std::chrono::seconds;
    // A meter finishes the rest of a download that was cut short before it answers the handshake.
    const seconds download_tail(30);
    switch (command) {
    case Command::identify:
    case Command::stream:
    case Command::upgrade:
        return seconds(20) + download_tail;
    case Command::download:
        return seconds(60) + download_tail;
    case Command::clock_get:
    case Command::clock_set:
        return seconds(30) + download_tail;
    case Command::help:
    case Command::version:
    case Command::list:
    case Command::report:
    case Command::plot:
    case Command::summary:
    case Command::export_workbook:
        break;
    }
    return seconds(0);
}

namespace {
const char* const USAGE_AND_COMMANDS = R"help(Usage: meterctl [--verbose] list
   or: meterctl [--port NAME] [--timeout SECONDS] [--verbose] COMMAND
   or: meterctl report BACKUP.csv... --output FILE.pdf [--title TEXT] [--limits LOW..HIGH | --class esd]
   or: meterctl plot BACKUP.csv... --output FILE.png|FILE.svg
   or: meterctl summary BACKUP.csv... [--limits LOW..HIGH | --class esd]
   or: meterctl export BACKUP.csv... --output FILE.xlsx [--limits LOW..HIGH | --class esd]

Talks to a KLD-540C resistance meter on its USB serial adapter (VID:PID=0403:6015),
with the same link code as Tesmar Connect 2.0.
No meter at hand? Start tesmar-emulated-meter (in lib/tesmar-connect of the installed
program, or demo/ of a build) and pass the path it prints to --port.

Commands:
  list                  List the serial ports, one a line: a marker ("*" for the meter's
                        adapter, blank otherwise), name, description and hardware ID,
                        separated by tabs.
  identify              Handshake and model request. Prints "Model: ...", "Version: ..."
                        and "Support: full (KLD-540C)" or "Support: upgrade only (KLD-563C)".
                        A device that answers neither handshake is not compatible: status 1.
  download [--csv FILE]
                        Download every measurement stored in the meter. Prints, or writes
                        to FILE, one line per good measurement, as in the backup file:
                        2023-09-14 10:15:00,1.23E+05,10,100,
                        FILE is replaced only once the download has ended; when it fails,
                        an earlier FILE stays as it was. With --sheet the good measurements
                        are then also written at the active cell of the running spreadsheet.
  stream                Start streaming and print each new measurement in that form as
                        the meter takes it, until interrupted (Ctrl-C).
  clock get             Print the meter's clock as YYYY-MM-DD HH:MM:SS.
  clock set             Set the meter's clock to this computer's local time and print the
                        time the meter reported after the setting.
  upgrade [--image FILE] [--yes]
                        Upgrade the meter's firmware (KLD-540C or KLD-563C) through its
                        bootloader with the image for its model from the "firmware" folder,
                        or with FILE, once its question naming the meter and the image has
                        been answered y (or --yes given). Shows the progress on standard
                        error, then waits up to %1 s for the meter's application to answer
                        again and prints the model and version it reports. Status 0 only
                        when the meter acknowledged every block and command and answered
                        again.
  report BACKUP.csv... --output FILE [--title TEXT] [--limits LOW..HIGH | --class esd]
                        Write a PDF report of the measurements in the backup files
                        ("Backup YYYY-MM-DD.csv"), as the window's File > Save Report...
                        does: the title, the date range, the plot of resistance over time,
                        a table of the test objects (as summary finds them, a measurement
                        that stands twice taken once) with their count, lowest, highest
                        and geometric mean resistance, and every measurement in a table,
                        object by object. With --limits the objects' tables also hold the
                        count within and "pass" or "fail", and each measurement "within",
                        "below" or "above"; with --class each one's class. The status is
                        that of the report written, not of the verdicts: summary gates.
                        A4, or Letter where the locale measures in US units.
  plot BACKUP.csv... --output FILE
                        Draw the plot of resistance over time of the measurements in the
                        backup files, 1200 by 675 pixels, as a PNG or SVG picture by the
                        extension of FILE.
                        Both read the files only, as the program writes them or as a
                        spreadsheet saves them again. Lines that are not measurements are
                        left out and counted on standard error, the first three of each
                        file named with why; FILE is replaced only once it is complete.
                        Neither talks to a meter nor needs a display.
  summary BACKUP.csv... [--limits LOW..HIGH | --class esd]
                        Print one line per test object of the backup files, its fields
                        separated by tabs: the object (the description of its header
                        blocks; blocks of one description, in one file or in several,
                        are one object), the count of its measurements, the lowest, the
                        highest and the geometric mean resistance ("includes a short"
                        where a 0 ohm reading leaves none), the count within the limits
                        (every one without limits), and last, with --limits, "pass" when
                        every measurement is within and "fail" otherwise, or with --class
                        the class all its measurements fall in, or "mixed" and the count
                        in each: "mixed (conductive 2, dissipative 5)". Resistances as in
                        the backup file (1.23E+05), with a decimal point whatever the
                        locale. A measurement that stands twice in the files (the same
                        date and time, resistance, period and voltage, as "Acquire All
                        Data" writes the meter's memory again) is counted once; standard
                        error says how many did, and the lines left out, as report does.
  export BACKUP.csv... --output FILE [--limits LOW..HIGH | --class esd]
                        Write an Excel workbook (.xlsx) of the measurements in the backup
                        files, as the review window's File > Save Workbook... does: a sheet
                        "Measurements" (date and time as date-time cells, resistance,
                        period and voltage as numbers, the test object, and with --limits
                        each one's verdict or with --class its class) and a sheet
                        "Statistics" with summary's figures for each object, and by
                        voltage under an object measured at more than one. A measurement
                        that stands twice is taken once, as summary does. FILE is
                        replaced only once it is complete. The status is that of the
                        workbook written: summary gates.

)help";

const char* const TRAILER = R"help(
Every command but list, report, plot, summary and export first identifies the meter; download, stream and the clock
commands need a KLD-540C. What the program's window would show in a message box goes
to standard error as "TITLE: TEXT", each further line of the text indented by two
spaces. Control characters in what the meter sends (its
model and version texts) are shown escaped: \n, \r, \t, \xHH, \u00HH, and \\ for a
backslash.

Exit status:
  0  the meter answered (records that failed their checks are reported on standard
     error; the good ones are still written); for upgrade, the upgrade completed and
     the meter's application answered again; for report, plot and export, FILE
     was written; for summary, every test object passed its --limits, or none
     were given
  1  no meter adapter, the port could not be opened or was lost, the meter did not
     answer, it answered corrupted data to an identify or clock request, the device is
     not compatible, the command ran past its time limit, FILE could not be written, or
     (with --sheet) no spreadsheet could be reached or a write to it failed, after the
     lines were printed or written all the same;
     for upgrade also: the upgrade stopped early, the meter left blocks or commands
     unacknowledged, or its application did not answer again in time;
     for report, plot and export: a backup file could not be read, no file held a
     measurement, or FILE could not be written;
     for summary: a test object failed its --limits, a backup file could not be read,
     or no file held a measurement
  2  usage error
)help";

// The help's options column: names padded to this width, further lines indented to it.
constexpr qsizetype HELP_COLUMN = 24;

std::string option_help(const QString& names, const char* help)
{
    QString line = QStringLiteral("  ") + names;
    line = line.leftJustified(HELP_COLUMN - 1) + QLatin1Char(' ');
    line += QString::fromLatin1(help).replace(QLatin1Char('\n'), QLatin1Char('\n') + QString(HELP_COLUMN, ' '));
    return line.toStdString() + '\n';
}
}

std::string version_text() { return "meterctl " TESMAR_VERSION "\n"; }

std::string help_text()
{
    std::string text = QString::fromLatin1(USAGE_AND_COMMANDS).arg(APPLICATION_ANSWER_LIMIT.count()).toStdString();
    text += "Options:\n";
    for (const OptionRow& row : OPTIONS) {
        QString names = dashed(row);
        if (takes_value(row))
            names += QLatin1Char(' ') + QLatin1String(row.value_name);
        text += option_help(names, row.help);
    }
    text += option_help(QStringLiteral("-h, --help"), "Show this text.");
    text += option_help(QStringLiteral("--version"), "Show meterctl's version.");
    return text + TRAILER;
}
