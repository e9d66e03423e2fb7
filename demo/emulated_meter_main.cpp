// The emulated meter alone on a pseudo-terminal, for meterctl or the program to open like a meter
// on its adapter: prints the path to open on its first line of standard output, then serves
// until SIGINT, SIGTERM or SIGHUP.

#include "demo/made_up_firmware.h"
#include "emulator/meter_emulator.h"
#include "emulator/pty_meter.h"
#include "emulator/sample_measurements.h"
#include "link/meter_time.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>
#include <cstddef>
#include <iostream>
#include <optional>
#include <pthread.h>
#include <signal.h>
#include <stdexcept>

namespace {
constexpr int EXIT_SERVED = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE_ERROR = 2;

constexpr const char* PROGRAM = "tesmar-emulated-meter";
constexpr std::size_t DEFAULT_MEASUREMENTS = 100;
// Enough to go past the 999 measurements a download publishes; more would only take minutes to send.
constexpr std::size_t MOST_MEASUREMENTS = 10000;
constexpr double DEFAULT_INTERVAL_SECONDS = 4;
// The meter keeps its year as two digits from 2000.
constexpr int LAST_METER_YEAR = meter_date::BASE_YEAR + 99;
constexpr qint64 MINUTE = 60;

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void usage_error(const QString& message) { throw UsageError(message.toStdString()); }

struct Settings {
    MeterModel model = MeterModel::kld_540c;
    std::size_t measurements = DEFAULT_MEASUREMENTS;
    std::chrono::milliseconds interval{static_cast<int>(DEFAULT_INTERVAL_SECONDS * 1000)};
    bool bootloader = false;
    std::optional<QDateTime> clock;  // the meter's time at the start; this computer's without it
    bool paced = true;
    QString firmware_folder;
};

MeterModel model_from(const QString& value)
{
    const QString model = value.toLower().remove(QRegularExpression(QStringLiteral("^kld-?")));
    if (model == QLatin1String("540c"))
        return MeterModel::kld_540c;
    if (model == QLatin1String("563c"))
        return MeterModel::kld_563c;
    usage_error(QStringLiteral("--model takes 540c or 563c, not '%1'").arg(value));
}

std::size_t measurements_from(const QString& value)
{
    bool is_number = false;
    const qulonglong count = value.toULongLong(&is_number);
    if (!is_number || count > MOST_MEASUREMENTS)
        usage_error(QStringLiteral("--measurements takes a whole number from 0 to %1, not '%2'")
                        .arg(MOST_MEASUREMENTS)
                        .arg(value));
    return static_cast<std::size_t>(count);
}

std::chrono::milliseconds interval_from(const QString& value)
{
    bool is_number = false;
    const double seconds = value.toDouble(&is_number);
    const auto milliseconds = static_cast<qint64>(seconds * 1000);
    if (!is_number || !(seconds > 0) || milliseconds < 1 || seconds > 24 * 3600)
        usage_error(QStringLiteral("--interval takes a number of seconds above 0 and up to a day (4, 0.5), not '%1'")
                        .arg(value));
    return std::chrono::milliseconds(milliseconds);
}

// "2024-03-09 14:05:30" or "2024-03-09T14:05:30", or an offset from this computer's time:
// "+90", "-3600", with a unit "+90s", "-15m", "+2h", "-1d".
QDateTime clock_from(const QString& value, const QDateTime& now)
{
    static const QRegularExpression OFFSET(QStringLiteral("^([+-]\\d{1,9})([smhd]?)$"));
    QDateTime meter_time;
    if (const QRegularExpressionMatch offset = OFFSET.match(value); offset.hasMatch()) {
        const QString unit = offset.captured(2);
        const qint64 per_unit = unit == QLatin1String("m") ? MINUTE
            : unit == QLatin1String("h")                   ? 60 * MINUTE
            : unit == QLatin1String("d")                   ? 24 * 60 * MINUTE
                                                           : 1;
        meter_time = now.addSecs(offset.captured(1).toLongLong() * per_unit);
    } else {
        meter_time = QDateTime::fromString(QString(value).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODate);
        if (meter_time.isValid())
            meter_time = QDateTime(meter_time.date(), meter_time.time());  // the meter's time has no zone
    }
    if (!meter_time.isValid() || meter_time.date().year() < meter_date::BASE_YEAR
        || meter_time.date().year() > LAST_METER_YEAR)
        usage_error(QStringLiteral("--clock takes a date and time from %1 to %2 (\"2024-03-09 14:05:30\") or an "
                                   "offset from this computer's time (\"+2h\", \"-90s\"), not '%3'")
                        .arg(meter_date::BASE_YEAR)
                        .arg(LAST_METER_YEAR)
                        .arg(value));
    return meter_time;
}

const QCommandLineOption MODEL_OPTION(
    "model", "The meter: 540c (a KLD-540C, the default) or 563c (a KLD-563C, for upgrades only).", "MODEL", "540c");
const QCommandLineOption MEASUREMENTS_OPTION("measurements",
    "How many measurements the meter holds at the start, one minute apart up to its clock's time (0 to 10000; "
    "default 100).",
    "N", QString::number(DEFAULT_MEASUREMENTS));
const QCommandLineOption INTERVAL_OPTION("interval",
    "Seconds between the measurements the meter takes while it streams (meterctl stream, \"Auto Connect\"); "
    "default 4.",
    "SECONDS", QString::number(DEFAULT_INTERVAL_SECONDS));
const QCommandLineOption BOOTLOADER_OPTION(
    "bootloader", "Start in the bootloader, as a meter left there by an interrupted upgrade.");
const QCommandLineOption CLOCK_OPTION("clock",
    "The meter's time at the start, as \"2024-03-09 14:05:30\" or an offset from this computer's time such as "
    "\"+2h\" or \"-90s\" (units s, m, h, d); default this computer's time. The clock runs on from there.",
    "WHEN");
const QCommandLineOption UNPACED_OPTION("unpaced",
    "Send the meter's replies at once instead of at 9600 baud as a real meter does, for quick tests (a whole "
    "upgrade then takes seconds instead of minutes).");
const QCommandLineOption FIRMWARE_FOLDER_OPTION("firmware-folder",
    "Where to write the made-up firmware image the meter can be upgraded with (default: a folder of its own in "
    "the temporary folder, which only this user can enter, removed when it ends). After an upgrade with it, the "
    "meter reports the image's newer version.",
    "FOLDER");

const QCommandLineOption HELP_OPTION({"h", "help"}, "Show this text.");

Settings settings_from(const QCommandLineParser& parser, const QDateTime& now)
{
    if (!parser.positionalArguments().isEmpty())
        usage_error(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().front()));
    for (const QCommandLineOption& option :
        {MODEL_OPTION, MEASUREMENTS_OPTION, INTERVAL_OPTION, CLOCK_OPTION, FIRMWARE_FOLDER_OPTION})
        if (parser.values(option).size() > 1)
            usage_error(QStringLiteral("--%1 given twice").arg(option.names().front()));
    Settings settings;
    settings.model = model_from(parser.value(MODEL_OPTION));
    settings.measurements = measurements_from(parser.value(MEASUREMENTS_OPTION));
    settings.interval = interval_from(parser.value(INTERVAL_OPTION));
    settings.bootloader = parser.isSet(BOOTLOADER_OPTION);
    if (parser.isSet(CLOCK_OPTION))
        settings.clock = clock_from(parser.value(CLOCK_OPTION), now);
    settings.paced = !parser.isSet(UNPACED_OPTION);
    settings.firmware_folder = parser.value(FIRMWARE_FOLDER_OPTION);
    if (parser.isSet(FIRMWARE_FOLDER_OPTION) && settings.firmware_folder.isEmpty())
        usage_error(QStringLiteral("--firmware-folder needs a folder"));
    return settings;
}

std::string model_text(const MeterEmulator& meter, MeterMode mode)
{
    const ModelFields fields = meter.identity(mode);
    return std::string(fields.model.begin(), fields.model.end()) + ' '
        + std::string(fields.version.begin(), fields.version.end());
}

// What the tryer reads on standard error; standard output holds the path alone.
void describe(const MeterEmulator& meter, const Settings& settings, const QString& path, const QString& image)
{
    const std::string port = path.toStdString();
    std::cerr << "Emulated " << model_text(meter, MeterMode::application) << " on " << port << ", "
              << (settings.bootloader ? "in its bootloader (" + model_text(meter, MeterMode::bootloader) + ")"
                                      : std::to_string(settings.measurements) + " stored measurements")
              << ", " << (settings.paced ? "paced at 9600 baud" : "unpaced") << ".\n"
              << "Try: meterctl --port " << port << " identify\n";
    if (!image.isEmpty())
        std::cerr << "Upgrade it: meterctl --port " << port << " upgrade --image " << image.toStdString() << '\n';
    std::cerr << "Stop it with Ctrl-C." << std::endl;
}

// SIGINT, SIGTERM and SIGHUP are taken by sigwait on the main thread; blocked before any thread starts, so
// the serving thread inherits the mask and they never interrupt it.
sigset_t ending_signals()
{
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGHUP);
    return ending;
}
}

int main(int argc, char* argv[])
{
    const sigset_t ending = ending_signals();
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "An emulated KLD-540C or KLD-563C resistance meter on a pseudo-terminal, for meterctl or\n"
        "Tesmar Connect to open like a meter on its adapter. Prints the path to open (/dev/pts/N)\n"
        "alone on the first line of standard output and what to try on standard error, then\n"
        "serves until Ctrl-C, SIGTERM or SIGHUP.\n"
        "Exit status: 0 when it served until so ended, 1 when no pseudo-terminal could be made,\n"
        "2 for a usage error.\n"
        "In a script: exec 3< <(tesmar-emulated-meter --unpaced); read -r port <&3");
    parser.addOption(HELP_OPTION);
    parser.addOptions({MODEL_OPTION, MEASUREMENTS_OPTION, INTERVAL_OPTION, BOOTLOADER_OPTION, CLOCK_OPTION,
        UNPACED_OPTION, FIRMWARE_FOLDER_OPTION});

    Settings settings;
    try {
        if (!parser.parse(application.arguments()))
            usage_error(parser.errorText());
        if (parser.isSet(HELP_OPTION)) {
            std::cout << parser.helpText().toStdString();
            return EXIT_SERVED;
        }
        settings = settings_from(parser, QDateTime::currentDateTime());
    } catch (const UsageError& error) {
        std::cerr << PROGRAM << ": " << error.what() << "\nRun " << PROGRAM << " --help for the options.\n";
        return EXIT_USAGE_ERROR;
    }

    MeterEmulator meter(settings.model, [] { return QDateTime::currentDateTime(); });
    if (settings.clock)
        meter.set_meter_time(*settings.clock);
    const auto count = static_cast<qint64>(settings.measurements);
    meter.add_measurements(
        insulation_test_measurements(settings.measurements, meter.meter_time().addSecs(-MINUTE * count)));
    if (settings.bootloader)
        meter.set_mode(MeterMode::bootloader);

    const MadeUpFirmware firmware = made_up_firmware(meter);
    meter.set_newer_firmware(firmware.image, firmware.version);
    // No other user can put a link where the image is written: by default it goes into a folder of
    // this run's own.
    std::optional<QTemporaryDir> own;
    QString firmware_folder = settings.firmware_folder;
    QString image;
    try {
        if (firmware_folder.isEmpty()) {
            own.emplace(QDir::temp().filePath(QStringLiteral("tesmar-emulated-meter-XXXXXX")));
            if (!own->isValid())
                throw std::runtime_error("no folder of its own in " + QDir::tempPath().toStdString() + ": "
                    + own->errorString().toStdString());
            firmware_folder = QDir(own->path()).filePath(QStringLiteral("firmware"));
        }
        image = write_made_up_firmware(firmware, firmware_folder);
    } catch (const std::runtime_error& error) {
        std::cerr << PROGRAM << ": the made-up firmware image: " << error.what()
                  << "; the meter serves all the same, but cannot be upgraded with it.\n";
    }

    try {
        PtyMeterOptions line_options;
        line_options.paced = settings.paced;
        line_options.measurement_interval = settings.interval;
        PtyMeter line(meter, line_options);
        std::cout << line.slave_path().toStdString() << std::endl;
        describe(meter, settings, line.slave_path(), image);
        int signal = 0;
        sigwait(&ending, &signal);
    } catch (const std::runtime_error& error) {
        std::cerr << PROGRAM << ": " << error.what() << '\n';
        return EXIT_FAILED;
    }
    return EXIT_SERVED;
}
