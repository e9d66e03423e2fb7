// meterctl report, plot, summary and export run as the operator runs them: on backup files, with no meter and no
// display.

#include "testbed/meterctl_run.h"
#include "testbed/windows_skip.h"
#include "testbed/workbook_rows.h"
#ifndef Q_OS_WIN
#include "testbed/planted_link.h"
#endif

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <vector>

namespace {

const QByteArray FIRST_DAY = "Motor 4 after rewind\n"
                             "Recorded on: 2026-12-01 10:15:00\n"
                             "\n"
                             "2026-12-01 10:14:00,1.23E+05,10,100,\n"
                             "2026-12-01 10:16:00,0.00E+00,60,10,\n"
                             "2026-12-01 10:17:00,4.70E+09,60,10";  // cut by a full disk
const QByteArray SECOND_DAY = "Bay 7\r\n"
                              "Recorded on: 2026-12-02 09:00:00\r\n"
                              "\r\n"
                              "2026-12-02 08:59:00,1.00E-03,600,0.0001,\r\n";

// The command that writes such a file.
QString command_writing(const QString& output)
{
    if (output.endsWith(".pdf"))
        return "report";
    return output.endsWith(".xlsx") ? "export" : "plot";
}

QString pdf_text(const QString& path)
{
    QProcess process;
    process.start("pdftotext", {"-enc", "UTF-8", path, "-"});
    if (!process.waitForFinished(60'000) || process.exitCode() != 0)
        ADD_FAILURE() << "pdftotext failed (poppler-utils installed?)";
    return QString::fromUtf8(process.readAllStandardOutput());
}

class MeterctlReview : public testing::Test {
protected:
    MeterctlReview()
    {
        write("Backup 2026-12-01.csv", FIRST_DAY);
        write("Backup 2026-12-02.csv", SECOND_DAY);
    }

    void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QString path(const QString& name) const { return folder.filePath(name); }

    QStringList files() const { return {path("Backup 2026-12-01.csv"), path("Backup 2026-12-02.csv")}; }

    // Without a display or a platform named, as on a server.
    static QProcessEnvironment headless()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("QT_QPA_PLATFORM");
        return environment;
    }

    QStringList folder_entries() const { return QDir(folder.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir folder;
};

TEST_F(MeterctlReview, ReportWritesThePdfAndNamesTheLinesLeftOut)
{
    SKIP_ON_WINDOWS(NEEDS_PDFTOTEXT);
    const Finished run = run_meterctl(
        QStringList{"report"} + files() + QStringList{"--output", path("report.pdf"), "--title", "Motor 4, December"},
        headless());
    ASSERT_EQ(run.exit_code, 0) << report_of(run);
    EXPECT_TRUE(run.err.contains("meterctl: 1 line of Backup 2026-12-01.csv is not a measurement and was left out\n"
                                 "meterctl:   line 6: it has no comma after the voltage, as the file's other lines "
                                 "have: a write was cut short\n"))
        << report_of(run);
    EXPECT_TRUE(run.out.isEmpty());

    const QString text = pdf_text(path("report.pdf"));
    for (const char* expected : {"Motor 4, December", "Tesmar Connect", "Motor 4 after rewind", "Bay 7",
             "3 measurements from 2026-12-01 10:14:00 to 2026-12-02 08:59:00", "1.23E+05", "0.00E+00", "1.00E-03"})
        EXPECT_TRUE(text.contains(expected)) << expected;
    EXPECT_FALSE(text.contains("4.70E+09"));
    // Only the report joined the files, and they are as they were.
    EXPECT_EQ(folder_entries(), (QStringList{"Backup 2026-12-01.csv", "Backup 2026-12-02.csv", "report.pdf"}));
    QFile first(path("Backup 2026-12-01.csv"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), FIRST_DAY);
}

TEST_F(MeterctlReview, PlotDrawsAPngOrAnSvgPicture)
{
    const Finished png
        = run_meterctl(QStringList{"plot"} + files() + QStringList{"--output", path("trend.png")}, headless());
    ASSERT_EQ(png.exit_code, 0) << report_of(png);
    EXPECT_EQ(QImage(path("trend.png")).size(), QSize(1200, 675));

    const Finished svg
        = run_meterctl(QStringList{"plot"} + files() + QStringList{"--output", path("trend.svg")}, headless());
    ASSERT_EQ(svg.exit_code, 0) << report_of(svg);
    QFile file(path("trend.svg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("<svg"));
    EXPECT_TRUE(bytes.contains(">Date and Time<"));
}

TEST_F(MeterctlReview, FailsWithAMessageAndLeavesAnEarlierOutputAsItWas)
{
    write("report.pdf", "earlier report");
    write("other.csv", "Name,Value\nfoo,1\n");
    struct Case {
        const char* name;
        QStringList arguments;
        const char* message;
    };
    const Case cases[] = {
        {"a file that is not there", {"report", path("Backup 2026-12-03.csv"), path("Backup 2026-12-01.csv")},
            "Backup 2026-12-03.csv could not be read: "},
        {"no measurement in any file", {"report", path("other.csv")}, "no measurement in "},
        {"a folder for a file", {"report", folder.path()}, "could not be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Finished run = run_meterctl(c.arguments + QStringList{"--output", path("report.pdf")}, headless());
        EXPECT_EQ(run.exit_code, 1) << report_of(run);
        EXPECT_TRUE(run.err.contains(c.message)) << report_of(run);
        QFile earlier(path("report.pdf"));
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), "earlier report");
    }

    const QString nowhere = path("missing/trend.png");
    const Finished unwritable
        = run_meterctl(QStringList{"plot"} + files() + QStringList{"--output", nowhere}, headless());
    EXPECT_EQ(unwritable.exit_code, 1) << report_of(unwritable);
    EXPECT_TRUE(unwritable.err.contains(nowhere + " could not be written")) << report_of(unwritable);

    const Finished jpeg = run_meterctl(QStringList{"plot"} + files() + QStringList{"--output", path("trend.jpg")});
    EXPECT_EQ(jpeg.exit_code, 2) << report_of(jpeg);
    EXPECT_FALSE(QFile::exists(path("trend.jpg")));
}

// A full disk takes part of the file and refuses the rest: the earlier file stays and the run
// fails, rather than a cut report being put in its place. The file size limit (its signal
// ignored, as a full disk sends none) plays the full disk.
TEST_F(MeterctlReview, AFullDiskLeavesTheEarlierOutputAndSaysSo)
{
    SKIP_ON_WINDOWS("the full disk is played by the shell's file size limit, which Windows has not");
    const QString limited_run = QStringLiteral("trap '' XFSZ; ulimit -f 8; exec \"$0\" \"$@\"");
    for (const char* output : {"report.pdf", "trend.png", "trend.svg", "workbook.xlsx"}) {
        SCOPED_TRACE(output);
        write(output, "earlier output");
        const QString command = command_writing(output);
        QProcess process;
        process.setProcessEnvironment(headless());
        process.start("sh",
            QStringList{"-c", limited_run, METERCTL_PATH, command} + files() + QStringList{"--output", path(output)});
        ASSERT_TRUE(process.waitForFinished(60'000));
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_EQ(process.exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(path(output) + " could not be written")) << err.toStdString();
        QFile earlier(path(output));
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), "earlier output");
    }
    EXPECT_EQ(folder_entries(),
        (QStringList{"Backup 2026-12-01.csv", "Backup 2026-12-02.csv", "report.pdf", "trend.png", "trend.svg",
            "workbook.xlsx"}));
}

#ifndef Q_OS_WIN
// A link another user planted where the output is to go would lead the file into theirs: refused,
// and the file it leads to stays as it was.
TEST_F(MeterctlReview, AnOutputThroughAnotherUsersLinkIsRefused)
{
    write("theirs.txt", "their file");
    for (const char* output : {"report.pdf", "trend.png", "workbook.xlsx"}) {
        SCOPED_TRACE(output);
        if (!plant_others_link(path("theirs.txt"), path(output)))
            GTEST_SKIP() << "only root can give a link to another user";
        const QString command = command_writing(output);

        const Finished run
            = run_meterctl(QStringList{command} + files() + QStringList{"--output", path(output)}, headless());

        EXPECT_EQ(run.exit_code, 1) << report_of(run);
        EXPECT_TRUE(run.err.contains(path(output) + " is a link that another user made")) << report_of(run);
        QFile theirs(path("theirs.txt"));
        ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
        EXPECT_EQ(theirs.readAll(), "their file");
    }
}
#endif

// Streamed as the window writes it, a block for each measurement; then, on the second day,
// "Clear List" and "Acquire All Data" write the first day's measurements again.
const QByteArray STREAMED_DAY = "Bench 3 mat\n"
                                "Recorded on: 2026-12-01 10:14:05\n"
                                "\n"
                                "2026-12-01 10:14:00,1.23E+05,10,100,\n"
                                "Bench 3 mat\n"
                                "Recorded on: 2026-12-01 10:16:05\n"
                                "\n"
                                "2026-12-01 10:16:00,2.50E+11,10,100,\n"
                                "Motor 7 winding U-V\n"
                                "Recorded on: 2026-12-01 10:20:00\n"
                                "\n"
                                "2026-12-01 10:19:00,4.70E+09,60,100,\n"
                                "2026-12-01 10:19:30,0.00E+00,60,10,\n";
const QByteArray ACQUIRED_AGAIN = "Enter optional header information here\n"
                                  "Recorded on: 2026-12-02 09:00:00\n"
                                  "\n"
                                  "2026-12-01 10:14:00,1.23E+05,10,100,\n"
                                  "2026-12-01 10:16:00,2.50E+11,10,100,\n"
                                  "Bench 3 mat\n"
                                  "Recorded on: 2026-12-02 09:05:05\n"
                                  "\n"
                                  "2026-12-02 09:05:00,3.00E+05,10,100,\n"
                                  "Floor tile 4\n"
                                  "Recorded on: 2026-12-02 09:12:00\n"
                                  "\n"
                                  "2026-12-02 09:10:00,5.00E+07,10,100,\n"
                                  "2026-12-02 09:11:00,6.00E+07,10,100,\n"
                                  "Cable\t12\n"
                                  "Recorded on: 2026-12-02 09:20:00\n"
                                  "\n"
                                  "2026-12-02 09:19:00,2.00E+03,10,10,\n";

// In a locale that writes a decimal comma, so that a number written by it would show.
QProcessEnvironment german()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "de_DE.UTF-8");
    return environment;
}

TEST_F(MeterctlReview, SummaryPrintsALinePerTestObjectAndGatesOnTheLimits)
{
    write("Backup 2026-12-01.csv", STREAMED_DAY);
    write("Backup 2026-12-02.csv", ACQUIRED_AGAIN);
    struct Case {
        QStringList options;
        const char* out;
        int exit_code;
    };
    const Case cases[] = {
        {{},
            "Bench 3 mat\t3\t1.23E+05\t2.50E+11\t2.10E+07\t3\n"
            "Motor 7 winding U-V\t2\t0.00E+00\t4.70E+09\tincludes a short\t2\n"
            "Floor tile 4\t2\t5.00E+07\t6.00E+07\t5.48E+07\t2\n"
            "Cable\\t12\t1\t2.00E+03\t2.00E+03\t2.00E+03\t1\n",
            0},
        {{"--limits", "1e4..1e11"},
            "Bench 3 mat\t3\t1.23E+05\t2.50E+11\t2.10E+07\t2\tfail\n"
            "Motor 7 winding U-V\t2\t0.00E+00\t4.70E+09\tincludes a short\t1\tfail\n"
            "Floor tile 4\t2\t5.00E+07\t6.00E+07\t5.48E+07\t2\tpass\n"
            "Cable\\t12\t1\t2.00E+03\t2.00E+03\t2.00E+03\t0\tfail\n",
            1},
        {{"--limits=..2.5e11"},
            "Bench 3 mat\t3\t1.23E+05\t2.50E+11\t2.10E+07\t3\tpass\n"
            "Motor 7 winding U-V\t2\t0.00E+00\t4.70E+09\tincludes a short\t2\tpass\n"
            "Floor tile 4\t2\t5.00E+07\t6.00E+07\t5.48E+07\t2\tpass\n"
            "Cable\\t12\t1\t2.00E+03\t2.00E+03\t2.00E+03\t1\tpass\n",
            0},
        {{"--class", "esd"},
            "Bench 3 mat\t3\t1.23E+05\t2.50E+11\t2.10E+07\t3\tmixed (dissipative 2, insulative 1)\n"
            "Motor 7 winding U-V\t2\t0.00E+00\t4.70E+09\tincludes a short\t2\tmixed (conductive 1, dissipative 1)\n"
            "Floor tile 4\t2\t5.00E+07\t6.00E+07\t5.48E+07\t2\tdissipative\n"
            "Cable\\t12\t1\t2.00E+03\t2.00E+03\t2.00E+03\t1\tconductive\n",
            0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const Finished run = run_meterctl(QStringList{"summary"} + files() + c.options, german());
        EXPECT_EQ(run.exit_code, c.exit_code) << report_of(run);
        EXPECT_EQ(run.out.toStdString(), c.out);
        EXPECT_TRUE(run.err.startsWith(
            "meterctl: 2 measurements stood twice (the same date and time, resistance, period and voltage) and "
            "were taken once\n"
            "meterctl:   2026-12-01 10:14:00,1.23E+05,10,100, again in Backup 2026-12-02.csv\n"
            "meterctl:   2026-12-01 10:16:00,2.50E+11,10,100, again in Backup 2026-12-02.csv\n"))
            << report_of(run);
    }
}

// The report carries the verdicts summary gives, and is written whatever they are: summary gates.
TEST_F(MeterctlReview, ReportJudgesByTheLimitsOrNamesTheClassesAsSummaryDoes)
{
    SKIP_ON_WINDOWS(NEEDS_PDFTOTEXT);
    write("Backup 2026-12-01.csv", STREAMED_DAY);
    write("Backup 2026-12-02.csv", ACQUIRED_AGAIN);
    struct Case {
        QStringList options;
        int exit_code;
        std::vector<const char*> texts;
    };
    const Case cases[] = {
        {{"--limits", "1e4..1e11"}, 0,
            {"Limits: 1.00E+04 to 1.00E+11 \u03A9 (given on meterctl's command line)",
                "2 measurements stood twice (the same date and time, resistance, period and voltage) and were taken "
                "once.",
                "Bench 3 mat 3 1.23E+05 2.50E+11 2.10E+07 2 fail", "Floor tile 4 2 5.00E+07 6.00E+07 5.48E+07 2 pass",
                "2026-12-01 10:16:00 2.50E+11 10 100 above", "2026-12-02 09:19:00 2.00E+03 10 10 below"}},
        {{"--class", "esd"}, 0,
            {"Classes: conductive below 1.00E+04 ohms", "Floor tile 4 2 5.00E+07 6.00E+07 5.48E+07 dissipative",
                "2026-12-01 10:16:00 2.50E+11 10 100 insulative"}},
        {{"--limits", "1e4:1e11"}, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        QFile::remove(path("report.pdf"));
        const Finished run = run_meterctl(
            QStringList{"report"} + files() + QStringList{"--output", path("report.pdf")} + c.options, headless());
        EXPECT_EQ(run.exit_code, c.exit_code) << report_of(run);
        EXPECT_EQ(QFile::exists(path("report.pdf")), c.exit_code == 0);
        if (c.exit_code != 0)
            continue;
        // As summary says it.
        EXPECT_TRUE(run.err.contains(
            "meterctl: 2 measurements stood twice (the same date and time, resistance, period and voltage) and "
            "were taken once\n"
            "meterctl:   2026-12-01 10:14:00,1.23E+05,10,100, again in Backup 2026-12-02.csv\n"))
            << report_of(run);
        // Sentences and table rows as read, whatever lines or cells they were laid out in.
        QProcess process;
        process.start("pdftotext", {"-enc", "UTF-8", "-layout", path("report.pdf"), "-"});
        ASSERT_TRUE(process.waitForFinished(60'000));
        QStringList lines;
        for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n'))
            lines << line.simplified();
        const QString text = pdf_text(path("report.pdf")).simplified();
        for (const char* expected : c.texts)
            EXPECT_TRUE(lines.contains(QString::fromUtf8(expected)) || text.contains(QString::fromUtf8(expected)))
                << expected << "\nin\n"
                << lines.join('\n').toStdString();
    }
}

TEST_F(MeterctlReview, SummarySaysWhatItCouldNotRead)
{
    write("other.csv", "Name,Value\nfoo,1\n");
    struct Case {
        const char* name;
        QStringList arguments;
        int exit_code;
        const char* err;
    };
    const Case cases[] = {
        {"a file that is not there", {"summary", path("Backup 2026-12-03.csv"), path("Backup 2026-12-01.csv")}, 1,
            "meterctl: Backup 2026-12-03.csv could not be read: it does not exist\n"
            "meterctl: 1 line of Backup 2026-12-01.csv is not a measurement and was left out\n"
            "meterctl:   line 6: it has no comma after the voltage, as the file's other lines have: a write was cut "
            "short\n"
            "meterctl: no summary: every file named must be readable\n"},
        {"no measurement in any file", {"summary", path("other.csv"), "--limits", "1e4.."}, 1,
            "meterctl: 2 lines of other.csv are not measurements and were left out\n"},
        {"a malformed limit", {"summary", path("Backup 2026-12-01.csv"), "--limits", "1e4:1e11"}, 2,
            "meterctl: --limits: '1e4:1e11' is not LOW..HIGH: write the limits in ohms as 1e4..1e11, ..1e9 or "
            "1e6..\n"
            "Try 'meterctl --help'.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Finished run = run_meterctl(c.arguments);
        EXPECT_EQ(run.exit_code, c.exit_code) << report_of(run);
        EXPECT_TRUE(run.out.isEmpty()) << report_of(run);
        EXPECT_TRUE(run.err.startsWith(c.err)) << report_of(run);
    }
}

// The workbook's sheets themselves are the review's tests'; here, that export finds the objects and
// judges them as summary does, and says what it took once.
TEST_F(MeterctlReview, ExportWritesTheWorkbookJudgedByTheLimitsOrClassed)
{
    write("Backup 2026-12-01.csv", STREAMED_DAY);
    write("Backup 2026-12-02.csv", ACQUIRED_AGAIN);
    struct Case {
        QStringList options;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {{},
            {"Date and Time | Resistance (\u03A9) | Electrification Period (s) | Test Voltage (V) | Object | Verdict",
                "Bench 3 mat", "Bench 3 mat", "Bench 3 mat", "Motor 7 winding U-V", "Motor 7 winding U-V",
                "Floor tile 4", "Floor tile 4", "Cable\t12"}},
        {{"--limits", "1e4..1e11"},
            {"Date and Time | Resistance (\u03A9) | Electrification Period (s) | Test Voltage (V) | Object | Verdict",
                "Bench 3 mat | within", "Bench 3 mat | above", "Bench 3 mat | within", "Motor 7 winding U-V | within",
                "Motor 7 winding U-V | below", "Floor tile 4 | within", "Floor tile 4 | within", "Cable\t12 | below"}},
        {{"--class", "esd"},
            {"Date and Time | Resistance (\u03A9) | Electrification Period (s) | Test Voltage (V) | Object | Class",
                "Bench 3 mat | dissipative", "Bench 3 mat | insulative", "Bench 3 mat | dissipative",
                "Motor 7 winding U-V | dissipative", "Motor 7 winding U-V | conductive", "Floor tile 4 | dissipative",
                "Floor tile 4 | dissipative", "Cable\t12 | conductive"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const Finished run = run_meterctl(
            QStringList{"export"} + files() + QStringList{"--output", path("Review.xlsx")} + c.options, german());
        EXPECT_EQ(run.exit_code, 0) << report_of(run);
        EXPECT_TRUE(run.err.startsWith("meterctl: 2 measurements stood twice")) << report_of(run);
        QFile written(path("Review.xlsx"));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.read(4), QByteArray("PK\x03\x04", 4));
#ifndef Q_OS_WIN
        // Read back with unzip, a Linux program.
        EXPECT_EQ(sheet_texts(path("Review.xlsx"), 1), c.texts);
#endif
    }
}

TEST(MeterctlHelp, NamesReportPlotAndSummary)
{
    const Finished help = run_meterctl({"--help"});
    ASSERT_EQ(help.exit_code, 0);
    EXPECT_TRUE(help.out.contains(
        "\n  report BACKUP.csv... --output FILE [--title TEXT] [--limits LOW..HIGH | --class esd]\n"));
    EXPECT_TRUE(help.out.contains("\n  plot BACKUP.csv... --output FILE\n"));
    EXPECT_TRUE(help.out.contains("\n  --title TEXT"));
    EXPECT_TRUE(help.out.contains("\n  summary BACKUP.csv... [--limits LOW..HIGH | --class esd]\n"));
    EXPECT_TRUE(help.out.contains("\n  --limits LOW..HIGH"));
    EXPECT_TRUE(help.out.contains("\n  --class NAME"));
    EXPECT_TRUE(help.out.contains("\n  export BACKUP.csv... --output FILE [--limits LOW..HIGH | --class esd]\n"));
}

}
