#pragma once
// meterctl's command line: what the operator asked for, or a usage error.

#include "tools/sheet_export.h"
#include "review/limit_setting.h"
#include "review/limits.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

// Exit statuses.
inline constexpr int EXIT_DONE = 0;  // the meter answered (bad records are reported, good ones kept)
// No adapter, port not opened, meter silent or its reply corrupted, file not written; for report,
// plot, summary and export a backup file not read or no measurement in any; for summary also a test object
// with a measurement outside the limits, so that a script can gate on it.
inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_USAGE_ERROR = 2;

struct ClassPreset;

enum class Command {
    help,
    version,
    list,
    identify,
    download,
    stream,
    clock_get,
    clock_set,
    upgrade,
    report,
    plot,
    summary,
    export_workbook
};

struct Invocation {
    Command command = Command::help;
    // --port NAME; without it the first of the meter's adapters.
    std::optional<QString> port;
    // download --csv FILE; without it the lines go to standard output.
    std::optional<QString> csv_file;
    // upgrade --image FILE; without it the image for the meter's model from the firmware folder.
    std::optional<QString> image_file;
    // download --sheet: the measurements also go to the running spreadsheet, laid out as
    // --fill, --no-date, --no-period and --no-voltage say.
    bool sheet = false;
    ColumnLayout sheet_layout;
    // --verbose: the link's trace lines go to standard error.
    bool verbose = false;
    // --yes: upgrade answers its question yes without asking.
    bool yes = false;
    // --timeout SECONDS; without it the command's default_time_limit.
    std::optional<std::chrono::seconds> time_limit;
    // report, plot and export: the backup files named after the command, and --output FILE.
    QStringList backup_files;
    std::optional<QString> output;
    // report --title TEXT; without it the report's default title.
    std::optional<QString> title;
    // summary, report and export --limits LOW..HIGH, or --class NAME: what each test object is
    // judged or classed by.
    std::optional<Limits> limits;
    const ClassPreset* classes = nullptr;
};

// Where limits given with --limits come from, as a report or a workbook states them.
inline const QString GIVEN_LIMITS_SOURCE = QStringLiteral("given on meterctl's command line");

// --limits or --class as the setting of every test object alike; esd is the one class preset.
ObjectSettings settings_given(const Invocation& invocation);

// Whether the command draws (report and plot), so meterctl needs a QApplication for it.
bool draws(Command command);
// Whether the command reads backup files named after it (report, plot, summary and export).
bool reads_backups(Command command);

// How long a command that talks to the meter may run before meterctl stops it with status 1.
// For stream it bounds each step (identifying the meter, then each wait for a measurement), since
// the stream itself runs until interrupted. Each is the longest normal run with a wide margin:
// a silent meter costs 9 s to identify, a full memory of 1000 records 25 s to send at 9600 baud,
// an upgrade under 3 minutes at 9600 baud (a minute more where the adapter's latency timer stays
// at 16 ms) and then up to a minute for the meter's application to answer again.
std::chrono::seconds default_time_limit(Command command);

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `arguments` without the program name. Throws UsageError.
Invocation parse_command_line(const QStringList& arguments);

// What `meterctl --help` prints.
std::string help_text();
// What `meterctl --version` prints.
std::string version_text();
