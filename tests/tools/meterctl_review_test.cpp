// meterctl report and plot run as the operator runs them: on backup files, with no meter and no
// display.

#include "testbed/meterctl_run.h"
#include "testbed/windows_skip.h"
#ifndef Q_OS_WIN
#include "testbed/planted_link.h"
#endif

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
    const QString limited_run = QStringLiteral("trap '' XFSZ; ulimit -f 16; exec \"$0\" \"$@\"");
    for (const char* output : {"report.pdf", "trend.png", "trend.svg"}) {
        SCOPED_TRACE(output);
        write(output, "earlier output");
        const QString command = QString(output).endsWith(".pdf") ? "report" : "plot";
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
        (QStringList{"Backup 2026-12-01.csv", "Backup 2026-12-02.csv", "report.pdf", "trend.png", "trend.svg"}));
}

#ifndef Q_OS_WIN
// A link another user planted where the output is to go would lead the file into theirs: refused,
// and the file it leads to stays as it was.
TEST_F(MeterctlReview, AnOutputThroughAnotherUsersLinkIsRefused)
{
    write("theirs.txt", "their file");
    for (const char* output : {"report.pdf", "trend.png"}) {
        SCOPED_TRACE(output);
        if (!plant_others_link(path("theirs.txt"), path(output)))
            GTEST_SKIP() << "only root can give a link to another user";
        const QString command = QString(output).endsWith(".pdf") ? "report" : "plot";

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

TEST(MeterctlHelp, NamesReportAndPlot)
{
    const Finished help = run_meterctl({"--help"});
    ASSERT_EQ(help.exit_code, 0);
    EXPECT_TRUE(help.out.contains("\n  report BACKUP.csv... --output FILE [--title TEXT]\n"));
    EXPECT_TRUE(help.out.contains("\n  plot BACKUP.csv... --output FILE\n"));
    EXPECT_TRUE(help.out.contains("\n  --title TEXT"));
}

}
