#include "tools/command_line.h"

namespace {
const QString PORT_OPTION = QStringLiteral("--port");
const QString CSV_OPTION = QStringLiteral("--csv");
const QString TIMEOUT_OPTION = QStringLiteral("--timeout");

[[noreturn]] void usage_error(const QString& message) { throw UsageError(message.toStdString()); }

// "--port NAME" or "--port=NAME"; empty when `argument` is not this option.
std::optional<QString> option_value(const QString& option, const QStringList& arguments, qsizetype& at)
{
    const QString& argument = arguments[at];
    if (argument.startsWith(option + QLatin1Char('=')))
        return argument.sliced(option.size() + 1);
    if (argument != option)
        return std::nullopt;
    if (at + 1 >= arguments.size())
        usage_error(option + QStringLiteral(" needs a value"));
    return arguments[++at];
}

void set_once(std::optional<QString>& field, const QString& option, const QString& value)
{
    if (field)
        usage_error(option + QStringLiteral(" given twice"));
    if (value.isEmpty())
        usage_error(option + QStringLiteral(" needs a value"));
    field = value;
}

std::chrono::seconds seconds_from(const QString& value)
{
    bool is_number = false;
    const int seconds = value.toInt(&is_number);
    if (!is_number || seconds <= 0)
        usage_error(TIMEOUT_OPTION + QStringLiteral(" takes a whole number of seconds above 0, not '%1'").arg(value));
    return std::chrono::seconds(seconds);
}

Command command_from(const QStringList& words)
{
    if (words.isEmpty())
        usage_error(QStringLiteral("no command given"));
    const QString& first = words.front();
    if (first == QLatin1String("clock")) {
        if (words.size() == 2 && words[1] == QLatin1String("get"))
            return Command::clock_get;
        if (words.size() == 2 && words[1] == QLatin1String("set"))
            return Command::clock_set;
        usage_error(QStringLiteral("clock takes get or set"));
    }
    const std::pair<const char*, Command> single_words[] = {
        {"list", Command::list},
        {"identify", Command::identify},
        {"download", Command::download},
        {"stream", Command::stream},
    };
    for (const auto& [word, command] : single_words) {
        if (first != QLatin1String(word))
            continue;
        if (words.size() > 1)
            usage_error(QStringLiteral("unexpected argument '%1' after %2").arg(words[1], first));
        return command;
    }
    usage_error(QStringLiteral("unknown command '%1'").arg(first));
}
}

Invocation parse_command_line(const QStringList& arguments)
{
    Invocation invocation;
    QStringList words;
    for (qsizetype at = 0; at < arguments.size(); ++at) {
        const QString& argument = arguments[at];
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return Invocation{};
        if (argument == QLatin1String("--verbose"))
            invocation.verbose = true;
        else if (auto port = option_value(PORT_OPTION, arguments, at))
            set_once(invocation.port, PORT_OPTION, *port);
        else if (auto csv = option_value(CSV_OPTION, arguments, at))
            set_once(invocation.csv_file, CSV_OPTION, *csv);
        else if (auto timeout = option_value(TIMEOUT_OPTION, arguments, at)) {
            if (invocation.time_limit)
                usage_error(TIMEOUT_OPTION + QStringLiteral(" given twice"));
            invocation.time_limit = seconds_from(*timeout);
        } else if (argument.startsWith(QLatin1Char('-')))
            usage_error(QStringLiteral("unknown option '%1'").arg(argument));
        else
            words.append(argument);
    }
    invocation.command = command_from(words);
    if (invocation.csv_file && invocation.command != Command::download)
        usage_error(QStringLiteral("--csv goes with download only"));
    if (invocation.port && invocation.command == Command::list)
        usage_error(QStringLiteral("list takes no --port"));
    if (invocation.time_limit && invocation.command == Command::list)
        usage_error(QStringLiteral("list takes no --timeout"));
    return invocation;
}

std::chrono::seconds default_time_limit(Command command)
{
    using std::chrono::seconds;
    switch (command) {
    case Command::identify:
    case Command::stream:
        return seconds(20);
    case Command::download:
        return seconds(60);
    case Command::clock_get:
    case Command::clock_set:
        return seconds(30);
    case Command::help:
    case Command::list:
        break;
    }
    return seconds(0);
}

const char* const HELP_TEXT = R"help(Usage: meterctl [--verbose] list
       meterctl [--port NAME] [--timeout SECONDS] [--verbose] COMMAND

Talks to a KLD-540C resistance meter on its USB serial adapter (VID:PID=0403:6015),
with the same link code as Tesmar Connect 2.0.

Commands:
  list                  List the serial ports, one a line: a marker ("*" for the meter's
                        adapter, blank otherwise), name, description and hardware ID,
                        separated by tabs.
  identify              Handshake and model request. Prints "Model: ...", "Version: ..."
                        and "Support: full (KLD-540C)" or "Support: upgrade only (KLD-563C)".
                        A device that answers neither handshake is not compatible: status 1.
  download [--csv FILE] Download every measurement stored in the meter. Prints, or writes
                        to FILE, one line per good measurement, as in the backup file:
                        2023-09-14 10:15:00,1.23E+05,10,100,
                        FILE is replaced only once the download has ended; when it fails,
                        an earlier FILE stays as it was.
  stream                Start streaming and print each new measurement in that form as
                        the meter takes it, until interrupted (Ctrl-C).
  clock get             Print the meter's clock as YYYY-MM-DD HH:MM:SS.
  clock set             Set the meter's clock to this computer's local time and print the
                        time the meter reported after the setting.

Options:
  --port NAME           The meter's port: a port name (ttyUSB0, COM3) or a device path.
                        Without it, the first port in name order whose hardware ID
                        contains VID:PID=0403:6015.
  --verbose             Write the link's trace lines (bytes received, checksums, model)
                        to standard error.
  --timeout SECONDS     Stop the command with status 1 when it has not finished after
                        SECONDS, so that a device that keeps sending or a port that hangs
                        cannot keep it running. Defaults: identify 20, download 60,
                        clock get and clock set 30; for stream each step (identifying the
                        meter, then each wait for a measurement) 20.
  -h, --help            Show this text.

Every command but list first identifies the meter; download, stream and the clock
commands need a KLD-540C. What the program's window would show in a message box goes
to standard error as "TITLE: TEXT". Control characters in what the meter sends (its
model and version texts) are shown escaped: \n, \r, \t, \xHH, \u00HH, and \\ for a
backslash.

Exit status:
  0  the meter answered (records that failed their checks are reported on standard
     error; the good ones are still written)
  1  no meter adapter, the port could not be opened or was lost, the meter did not
     answer, it answered corrupted data to an identify or clock request, the device is
     not compatible, the command ran past its time limit, or FILE could not be written
  2  usage error
)help";
