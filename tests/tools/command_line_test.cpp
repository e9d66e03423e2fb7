#include "tools/command_line.h"
#include "review/resistance_classes.h"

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
        std::optional<QString> image_file = {};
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
        {{"upgrade"}, Command::upgrade, {}, {}, false},
        {{"upgrade", "--image=fw/a=b.bin", "--port=ttyUSB0"}, Command::upgrade, "ttyUSB0", {}, false, "fw/a=b.bin"},
        {{"--image", "new.bin", "--verbose", "upgrade"}, Command::upgrade, {}, {}, true, "new.bin"},
        // A value that looks like an option is still the value of the option before it.
        {{"identify", "--port", "--verbose"}, Command::identify, "--verbose", {}, false},
        // Past "--" every word is a command word.
        {{"--port", "COM3", "--", "identify"}, Command::identify, "COM3", {}, false},
        {{"--help"}, Command::help, {}, {}, false},
        {{"--version"}, Command::version, {}, {}, false},
        {{"download", "bogus", "-h"}, Command::help, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Invocation invocation = parse_command_line(c.arguments);
        EXPECT_EQ(invocation.command, c.command);
        EXPECT_EQ(invocation.port, c.port);
        EXPECT_EQ(invocation.csv_file, c.csv_file);
        EXPECT_EQ(invocation.verbose, c.verbose);
        EXPECT_EQ(invocation.image_file, c.image_file);
    }
}

TEST(CommandLine, reads_the_spreadsheet_layout_of_a_download)
{
    struct Case {
        QStringList arguments;
        bool sheet;
        ColumnLayout layout;
    };
    const Case cases[] = {
        {{"download"}, false, {}},
        {{"download", "--sheet"}, true, {Fill::vertical, true, true, true}},
        {{"--fill=horizontal", "download", "--sheet"}, true, {Fill::horizontal, true, true, true}},
        {{"download", "--sheet", "--fill", "vertical", "--no-date", "--no-voltage"}, true,
            {Fill::vertical, false, true, false}},
        {{"download", "--no-period", "--sheet"}, true, {Fill::vertical, true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Invocation invocation = parse_command_line(c.arguments);
        EXPECT_EQ(invocation.sheet, c.sheet);
        EXPECT_EQ(invocation.sheet_layout, c.layout);
    }
}

TEST(CommandLine, reads_the_backup_files_and_the_output_of_report_and_plot)
{
    const Invocation report
        = parse_command_line({"report", "Backup 2026-12-01.csv", "b.csv", "--output", "r.pdf", "--title=Motor 4"});
    EXPECT_EQ(report.command, Command::report);
    EXPECT_EQ(report.backup_files, (QStringList{"Backup 2026-12-01.csv", "b.csv"}));
    EXPECT_EQ(report.output, "r.pdf");
    EXPECT_EQ(report.title, "Motor 4");

    const Invocation plot = parse_command_line({"--output=trend.SVG", "plot", "a.csv", "--verbose"});
    EXPECT_EQ(plot.command, Command::plot);
    EXPECT_EQ(plot.backup_files, QStringList{"a.csv"});
    EXPECT_EQ(plot.output, "trend.SVG");
    EXPECT_EQ(plot.title, std::nullopt);
    EXPECT_TRUE(plot.verbose);
    EXPECT_TRUE(draws(Command::plot));
    EXPECT_FALSE(draws(Command::download));
}

TEST(CommandLine, reads_the_limits_or_the_class_of_a_summary_or_a_report)
{
    struct Case {
        QStringList arguments;
        Command command;
        std::optional<Limits> limits;
        const ClassPreset* classes;
    };
    const Case cases[] = {
        {{"summary", "a.csv", "b.csv"}, Command::summary, {}, nullptr},
        {{"summary", "a.csv", "--limits", "1e4..1e11"}, Command::summary, Limits{1e4, 1e11}, nullptr},
        {{"--limits=..1e9", "summary", "a.csv"}, Command::summary, Limits{{}, 1e9}, nullptr},
        {{"summary", "a.csv", "--limits", "1e6.."}, Command::summary, Limits{1e6, {}}, nullptr},
        {{"summary", "a.csv", "--class", "esd"}, Command::summary, {}, &esd_material_classes()},
        {{"report", "a.csv", "--output", "r.pdf", "--limits", "1e4..1e11"}, Command::report, Limits{1e4, 1e11},
            nullptr},
        {{"report", "a.csv", "--limits=1e6..", "--output", "r.pdf"}, Command::report, Limits{1e6, {}}, nullptr},
        {{"report", "a.csv", "--output", "r.pdf", "--class", "esd"}, Command::report, {}, &esd_material_classes()},
        {{"export", "a.csv", "--output", "w.xlsx"}, Command::export_workbook, {}, nullptr},
        {{"export", "a.csv", "--output", "w.XLSX", "--limits", "..1e9"}, Command::export_workbook, Limits{{}, 1e9},
            nullptr},
        {{"export", "a.csv", "--class=esd", "--output", "w.xlsx"}, Command::export_workbook, {},
            &esd_material_classes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Invocation invocation = parse_command_line(c.arguments);
        EXPECT_EQ(invocation.command, c.command);
        EXPECT_EQ(invocation.limits, c.limits);
        EXPECT_EQ(invocation.classes, c.classes);
    }
    EXPECT_EQ(parse_command_line({"summary", "a.csv", "b.csv"}).backup_files, (QStringList{"a.csv", "b.csv"}));
    EXPECT_FALSE(draws(Command::summary));
}

TEST(CommandLine, reads_the_time_limit_or_leaves_the_command_its_own)
{
    EXPECT_EQ(parse_command_line({"download", "--timeout", "120"}).time_limit, std::chrono::seconds(120));
    EXPECT_EQ(parse_command_line({"--timeout=5", "stream"}).time_limit, std::chrono::seconds(5));
    EXPECT_EQ(parse_command_line({"download"}).time_limit, std::nullopt);
}

// Each usage error, and the words of its message that tell the operator what to change.
TEST(CommandLine, rejects_what_it_cannot_run_and_says_why)
{
    struct Case {
        QStringList arguments;
        std::string message_holds;
    };
    const Case bad[] = {
        {{}, "no command given"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"identify", "extra"}, "unexpected argument 'extra' after identify"},
        {{"clock"}, "clock takes get or set"},
        {{"clock", "stop"}, "clock takes get or set"},
        {{"clock", "get", "now"}, "unexpected argument 'now' after clock get"},
        {{"identify", "--port"}, "Missing value after '--port'"},
        {{"identify", "--port="}, "--port needs a value"},
        {{"--port", "a", "--port", "b", "identify"}, "--port given twice"},
        {{"identify", "--csv", "out.csv"}, "identify takes no --csv"},
        {{"download", "--csv"}, "Missing value after '--csv'"},
        {{"list", "--port", "ttyUSB0"}, "list takes no --port"},
        {{"identify", "--fast"}, "Unknown option 'fast'"},
        {{"-x", "identify"}, "Unknown option 'x'"},
        {{"--verbose=yes", "identify"}, "Unexpected value after '--verbose'"},
        {{"identify", "--timeout", "0"}, "--timeout takes a whole number of seconds above 0, not '0'"},
        {{"identify", "--timeout=-3"}, "not '-3'"},
        {{"identify", "--timeout", "soon"}, "not 'soon'"},
        {{"identify", "--timeout", "1.5"}, "not '1.5'"},
        {{"--timeout", "5", "--timeout", "6", "identify"}, "--timeout given twice"},
        {{"list", "--timeout", "5"}, "list takes no --timeout"},
        {{"upgrade", "--image"}, "Missing value after '--image'"},
        {{"upgrade", "--image="}, "--image needs a value"},
        {{"download", "--image", "fw.bin"}, "download takes no --image"},
        {{"upgrade", "--csv", "out.csv"}, "upgrade takes no --csv"},
        {{"stream", "--sheet"}, "stream takes no --sheet"},
        {{"download", "--sheet", "--fill", "diagonal"}, "--fill takes vertical or horizontal, not 'diagonal'"},
        {{"download", "--no-date"}, "go with --sheet"},
        {{"download", "--fill=horizontal"}, "go with --sheet"},
        {{"report", "--output", "r.pdf"}, "report needs one or more backup files"},
        {{"plot", "a.csv"}, "plot needs --output FILE"},
        {{"plot", "a.csv", "--output", "trend.jpg"}, "plot writes .png or .svg pictures, not 'trend.jpg'"},
        {{"report", "a.csv", "--output", "report.txt"}, "report writes .pdf documents, not 'report.txt'"},
        {{"export", "--output", "w.xlsx"}, "export needs one or more backup files"},
        {{"export", "a.csv"}, "export needs --output FILE"},
        {{"export", "a.csv", "--output", "w.csv"}, "export writes .xlsx workbooks, not 'w.csv'"},
        {{"export", "a.csv", "--output", "w.xlsx", "--title", "x"}, "export takes no --title"},
        {{"export", "a.csv", "--output", "w.xlsx", "--port", "COM3"}, "export takes no --port"},
        {{"export", "a.csv", "--output", "w.xlsx", "--limits", "1e9..1e4"}, "--limits: "},
        {{"plot", "a.csv", "--output", "trend.png", "--title", "x"}, "plot takes no --title"},
        {{"report", "a.csv", "--output", "r.pdf", "--port", "ttyUSB0"}, "report takes no --port"},
        {{"report", "a.csv", "--output", "r.pdf", "--timeout", "5"}, "report takes no --timeout"},
        {{"download", "--output", "r.pdf"}, "download takes no --output"},
        {{"summary"}, "summary needs one or more backup files"},
        {{"summary", "a.csv", "--limits", "1e11..1e4"},
            "--limits: the lower limit 1.00E+11 ohms is above the upper limit 1.00E+04 ohms"},
        {{"summary", "a.csv", "--limits", "1,5e4.."}, "--limits: the lower limit '1,5e4' is not a number of ohms"},
        {{"summary", "a.csv", "--limits", "0..1e9"}, "--limits: the lower limit '0' is not above 0 ohms"},
        {{"summary", "a.csv", "--limits", "1e4-1e11"}, "--limits: '1e4-1e11' is not LOW..HIGH"},
        {{"summary", "a.csv", "--limits="}, "--limits needs a value"},
        {{"summary", "a.csv", "--class", "iec"}, "--class takes esd, not 'iec'"},
        {{"summary", "a.csv", "--limits", "1e4..", "--class", "esd"}, "give --limits or --class, not both"},
        {{"summary", "a.csv", "--output", "s.txt"}, "summary takes no --output"},
        {{"summary", "a.csv", "--port", "ttyUSB0"}, "summary takes no --port"},
        {{"report", "a.csv", "--output", "r.pdf", "--limits", "1,5e4.."},
            "--limits: the lower limit '1,5e4' is not a number of ohms"},
        {{"report", "a.csv", "--output", "r.pdf", "--limits", "1e4:1e11"}, "--limits: '1e4:1e11' is not LOW..HIGH"},
        {{"report", "a.csv", "--output", "r.pdf", "--class", "iec"}, "--class takes esd, not 'iec'"},
        {{"report", "a.csv", "--output", "r.pdf", "--limits", "1e4..", "--class", "esd"},
            "give --limits or --class, not both"},
        {{"plot", "a.csv", "--output", "trend.png", "--limits", "1e4.."}, "plot takes no --limits"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        try {
            parse_command_line(c.arguments);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message_holds), std::string::npos) << error.what();
        }
    }
}
}
