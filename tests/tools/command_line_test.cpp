#include "tools/command_line.h"

#include <gtest/gtest.h>

namespace {
TEST(CommandLine, reads_commands_and_options_in_any_order)
{
    struct Case {
        QStringList arguments;
        Command command;
        std::optional<QString> port;
        std::optional<QString> csv_file;
        bool verbose;
    };
    const Case cases[] = {
        {{"list"}, Command::list, {}, {}, false},
        {{"identify"}, Command::identify, {}, {}, false},
        {{"--port", "COM3", "identify"}, Command::identify, "COM3", {}, false},
        {{"identify", "--port=/dev/pts/7", "--verbose"}, Command::identify, "/dev/pts/7", {}, true},
        {{"download", "--csv", "out.csv", "--port", "ttyUSB1"}, Command::download, "ttyUSB1", "out.csv", false},
        {{"--csv=a b.csv", "download"}, Command::download, {}, "a b.csv", false},
        {{"stream"}, Command::stream, {}, {}, false},
        {{"clock", "get"}, Command::clock_get, {}, {}, false},
        {{"clock", "set", "--port", "ttyUSB0"}, Command::clock_set, "ttyUSB0", {}, false},
        {{"--help"}, Command::help, {}, {}, false},
        {{"download", "bogus", "-h"}, Command::help, {}, {}, false},
    };
    for (const Case& c : cases) {
        const Invocation invocation = parse_command_line(c.arguments);
        const std::string line = c.arguments.join(' ').toStdString();
        EXPECT_EQ(invocation.command, c.command) << line;
        EXPECT_EQ(invocation.port, c.port) << line;
        EXPECT_EQ(invocation.csv_file, c.csv_file) << line;
        EXPECT_EQ(invocation.verbose, c.verbose) << line;
    }
}

TEST(CommandLine, reads_the_time_limit_or_leaves_the_command_its_own)
{
    EXPECT_EQ(parse_command_line({"download", "--timeout", "120"}).time_limit, std::chrono::seconds(120));
    EXPECT_EQ(parse_command_line({"--timeout=5", "stream"}).time_limit, std::chrono::seconds(5));
    EXPECT_EQ(parse_command_line({"download"}).time_limit, std::nullopt);
}

TEST(CommandLine, rejects_what_it_cannot_run)
{
    const QStringList bad[] = {
        {},
        {"frobnicate"},
        {"identify", "extra"},
        {"clock"},
        {"clock", "stop"},
        {"clock", "get", "now"},
        {"identify", "--port"},
        {"identify", "--port="},
        {"--port", "a", "--port", "b", "identify"},
        {"identify", "--csv", "out.csv"},
        {"download", "--csv"},
        {"list", "--port", "ttyUSB0"},
        {"identify", "--fast"},
        {"identify", "--timeout", "0"},
        {"identify", "--timeout=-3"},
        {"identify", "--timeout", "soon"},
        {"identify", "--timeout", "1.5"},
        {"--timeout", "5", "--timeout", "6", "identify"},
        {"list", "--timeout", "5"},
    };
    for (const QStringList& arguments : bad)
        EXPECT_THROW(parse_command_line(arguments), UsageError) << arguments.join(' ').toStdString();
}
}
