// The PDF report, read back with poppler's pdftotext, pdfinfo and pdfimages: its texts in order,
// the plot on its first page, its pages, the table's heading and the page numbers on each, the
// columns chosen and the paper size.

#include "testbed/windows_skip.h"
#include "review/test_report.h"
#include "backup/backup_file.h"
#include "backup/backup_lines.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

const QString OHM = QStringLiteral("\u03A9");
const QString TABLE_HEADING = QStringLiteral("Resistance (") + OHM + ")";
// A measurement's row in a page's text laid out: its date and time, then its resistance.
const QRegularExpression TABLE_ROW(
    "^ *2026-12-0\\d \\d\\d:\\d\\d:00 +\\d\\.\\d\\dE", QRegularExpression::MultilineOption);

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60'000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString()
                      << " failed (poppler-utils installed?): " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString pdf_text(const QString& path) { return run("pdftotext", {"-enc", "UTF-8", path, "-"}); }

// One page's text laid out as on the page, so a table's rows come out as rows.
QString page_text(const QString& path, int page)
{
    const QString number = QString::number(page);
    return run("pdftotext", {"-enc", "UTF-8", "-layout", "-f", number, "-l", number, path, "-"});
}

int page_count(const QString& path)
{
    const auto match = QRegularExpression("Pages:\\s+(\\d+)").match(run("pdfinfo", {path}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QString page_size(const QString& path)
{
    const auto match = QRegularExpression("Page size:\\s+(.*)\n").match(run("pdfinfo", {path}));
    return match.captured(1);
}

// Measurements a minute apart, a block of ten under each description.
ReviewData made_up(int count)
{
    ReviewData data;
    for (int i = 0; i < count; ++i) {
        if (i % 10 == 0)
            data.blocks.push_back({"Backup 2026-12-01.csv",
                i == 0 ? QString::fromUtf8("Motor 4, after rewind \xC2\xB5\xCE\xA9")
                       : QStringLiteral("Bay %1").arg(i / 10),
                QStringLiteral("2027-01-01 %1:00:00").arg(8 + i / 10 % 12, 2, 10, QChar('0'))});
        const Measurement m{{2026, 12, 1 + i / 1440, i / 60 % 24, i % 60, 0}, 1.5e3 * (i + 1), i % 100,
            static_cast<std::uint8_t>(i % voltages.size())};
        data.measurements.push_back({m, static_cast<std::int32_t>(data.blocks.size() - 1)});
    }
    return data;
}

ReportContents contents_with(const QString& title, QLocale locale = QLocale(QLocale::German, QLocale::Germany))
{
    ReportContents contents;
    contents.title = title;
    contents.program = QStringLiteral("Tesmar Connect 2.0.10");
    contents.locale = locale;
    return contents;
}

class Report : public testing::Test {
protected:
    QString write(const ReviewData& data, const ReportContents& contents)
    {
        const QString path = folder.filePath("report.pdf");
        EXPECT_EQ(write_test_report(data, contents, path), QString());
        return path;
    }

    QTemporaryDir folder;
};

TEST_F(Report, HoldsTheTitleTheDescriptionsAndEveryMeasurementsTextsInOrder)
{
    SKIP_ON_WINDOWS(NEEDS_PDFTOTEXT);
    const ReviewData data = made_up(40);
    ReportContents contents = contents_with("Motor 4 insulation, December");
    contents.meter_model = "KLD-540C";
    contents.meter_version = "3.15";
    const QString text = pdf_text(write(data, contents));

    // The title lines, the plot, then the objects, before the table.
    QStringList in_order{"Motor 4 insulation, December", "Tesmar Connect 2.0.10", "Meter: KLD-540C, version 3.15",
        "40 measurements from 2026-12-01 00:00:00 to 2026-12-01 00:39:00", "Resistance over Time", "Test Objects"};
    for (const BackupBlock& block : data.blocks)
        in_order << block.description;
    in_order << "Measurements";
    qsizetype at = 0;
    const auto find_in_order = [&](const QString& expected) {
        const qsizetype found = text.indexOf(expected, at);
        at = found + expected.size();
        return found >= 0;
    };
    for (const QString& expected : in_order)
        ASSERT_TRUE(find_in_order(expected)) << expected.toStdString() << " missing or out of order";
    for (std::size_t i = 0; i < data.measurements.size(); ++i) {
        if (i % 10 == 0) {
            const BackupBlock& block = data.blocks[i / 10];
            const QString title = block.description + QStringLiteral(" \u2014 recorded on ") + block.recorded_on;
            ASSERT_TRUE(find_in_order(title)) << title.toStdString() << " missing or out of order";
        }
        const MeasurementTexts t = measurement_texts(data.measurements[i].measurement);
        for (const std::string& field : {t.date_time, t.resistance, t.period, t.voltage}) {
            const qsizetype found = text.indexOf(QString::fromStdString(field), at);
            ASSERT_GE(found, 0) << field << " of " << t.date_time << " missing or out of order";
            at = found + static_cast<qsizetype>(field.size());
        }
    }
}

TEST_F(Report, NumbersItsPagesAndRepeatsTheTableHeadingOnEachOne)
{
    SKIP_ON_WINDOWS(NEEDS_PDFTOTEXT);
    struct Case {
        int measurements;
        int least_pages;
        int most_pages;
    };
    // About fifty rows a page, a description's row for every ten measurements, and the first pages
    // hold the descriptions and the plot.
    const Case cases[] = {{1, 1, 1}, {40, 2, 2}, {1000, 24, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.measurements);
        const ReviewData data = made_up(c.measurements);
        const QString path = write(data, contents_with("Pages"));
        const int pages = page_count(path);
        EXPECT_GE(pages, c.least_pages);
        EXPECT_LE(pages, c.most_pages);

        int rows = 0;
        for (int page = 1; page <= pages; ++page) {
            const QString text = page_text(path, page);
            EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages))) << "page " << page;
            const qsizetype first_row = text.indexOf(TABLE_ROW);
            if (first_row < 0)
                continue;
            EXPECT_TRUE(text.indexOf(TABLE_HEADING) >= 0 && text.indexOf(TABLE_HEADING) < first_row) << "page " << page;
            rows += static_cast<int>(text.count(TABLE_ROW));
        }
        EXPECT_EQ(rows, c.measurements);
    }
}

// A hundred header blocks take pages of descriptions; the plot stays on the first page.
TEST_F(Report, ShowsThePlotOnTheFirstPageHoweverManyDescriptions)
{
    SKIP_ON_WINDOWS(NEEDS_PDFTOTEXT);
    const QString path = write(made_up(1000), contents_with("Many blocks"));
    // pdfimages lists a heading line and a rule, then a line per image.
    const QStringList first_page_images
        = run("pdfimages", {"-list", "-f", "1", "-l", "1", path}).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(first_page_images.size(), 3) << first_page_images.join('\n').toStdString();
    EXPECT_TRUE(page_text(path, 1).contains("Resistance over Time"));
    EXPECT_FALSE(page_text(path, 1).contains("Bay 99"));
}

TEST_F(Report, ShowsTheColumnsChosenAndAlwaysTheResistance)
{
    SKIP_ON_WINDOWS(NEEDS_PDFTOTEXT);
    ReportContents contents = contents_with("Columns");
    contents.columns = {.date_time = true, .period = false, .voltage = false};
    const QString text = pdf_text(write(made_up(3), contents));
    EXPECT_TRUE(text.contains("Date and Time"));
    EXPECT_TRUE(text.contains(TABLE_HEADING));
    EXPECT_FALSE(text.contains("Electrification Period"));
    EXPECT_FALSE(text.contains("Test Voltage"));

    contents.columns = {.date_time = false, .period = false, .voltage = true};
    const QString other = pdf_text(write(made_up(3), contents));
    EXPECT_FALSE(other.contains("Date and Time"));
    EXPECT_TRUE(other.contains(TABLE_HEADING));
    EXPECT_TRUE(other.contains("Test Voltage (V)"));
    EXPECT_TRUE(other.contains("1.50E+03"));
}

TEST_F(Report, IsOnLetterPaperWhereTheLocaleMeasuresInUsUnitsElseOnA4)
{
    SKIP_ON_WINDOWS(NEEDS_PDFTOTEXT);
    EXPECT_TRUE(page_size(write(made_up(1), contents_with("US", QLocale(QLocale::English, QLocale::UnitedStates))))
                    .contains("letter"));
    EXPECT_TRUE(page_size(write(made_up(1), contents_with("UK", QLocale(QLocale::English, QLocale::UnitedKingdom))))
                    .contains("A4"));
    EXPECT_TRUE(page_size(write(made_up(1), contents_with("DE"))).contains("A4"));
}

// A morning streamed as the window writes it, a header block without a description over each
// measurement, and then "Clear List" and "Acquire All Data" writing the meter's memory again under
// one more: one object, each measurement once, under one heading.
TEST_F(Report, ReportsAStreamedMorningAsOneObjectWithEachMeasurementOnce)
{
    SKIP_ON_WINDOWS(NEEDS_PDFTOTEXT);
    constexpr int STREAMED = 200;
    std::vector<Measurement> morning;
    for (int i = 0; i < STREAMED; ++i)
        morning.push_back({{2026, 12, 1, 8 + i / 60, i % 60, 0}, 1e6 * (1 + i % 7), 10, 7});
    BackupFile backup(folder.path(), QDate(2026, 12, 1));
    QStringList acquired_again = header_block({}, QStringLiteral("2026-12-01 12:30:00"));
    for (const Measurement& m : morning) {
        const QString line = QString::fromStdString(measurement_line(m));
        backup.append(header_block({}, QString::fromStdString(m.date_time.text())) << line);
        acquired_again << line;
    }
    backup.append(acquired_again);
    ReviewData data;
    read_backup_files({backup.name()}, data);
    ASSERT_EQ(data.blocks.size(), STREAMED + 1u);

    const QString path = write(data, contents_with("Streamed"));
    // Sentences as read, whatever lines they were broken into.
    const QString text = pdf_text(path).simplified();
    // A row on the first page sums the object up, a heading over the table names it.
    EXPECT_EQ(text.count("(no description)"), 2) << text.toStdString();
    EXPECT_TRUE(text.contains("200 measurements from 2026-12-01 08:00:00 to 2026-12-01 11:19:00"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("200 measurements stood twice (the same date and time, resistance, period and voltage) "
                              "and were taken once"))
        << text.toStdString();
    int rows = 0;
    for (int page = 1; page <= page_count(path); ++page)
        rows += static_cast<int>(page_text(path, page).count(TABLE_ROW));
    EXPECT_EQ(rows, STREAMED);
    // The plot's page, then about fifty rows a page.
    EXPECT_LE(page_count(path), 6);
}

// Three test objects, one with a short among its measurements.
const QByteArray THREE_OBJECTS = "Bench 3 mat\n"
                                 "Recorded on: 2026-12-01 10:15:00\n"
                                 "\n"
                                 "2026-12-01 10:14:00,1.23E+05,10,100,\n"
                                 "2026-12-01 10:16:00,3.00E+05,10,100,\n"
                                 "Motor 7 winding U-V\n"
                                 "Recorded on: 2026-12-01 10:20:00\n"
                                 "\n"
                                 "2026-12-01 10:19:00,4.70E+09,60,100,\n"
                                 "2026-12-01 10:19:30,0.00E+00,60,10,\n"
                                 "Floor tile 4\n"
                                 "Recorded on: 2026-12-01 10:30:00\n"
                                 "\n"
                                 "2026-12-01 10:29:00,2.50E+11,10,100,\n";

// Each line of the pages as laid out, its runs of spaces made one.
QStringList laid_out_lines(const QString& path)
{
    QStringList lines;
    for (const QString& line : run("pdftotext", {"-enc", "UTF-8", "-layout", path, "-"}).split('\n'))
        lines << line.simplified();
    return lines;
}

TEST_F(Report, JudgesEachObjectAndMeasurementByTheLimitsOrNamesItsClass)
{
    SKIP_ON_WINDOWS(NEEDS_PDFTOTEXT);
    QFile file(folder.filePath("Backup 2026-12-01.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(THREE_OBJECTS);
    file.close();
    ReviewData data;
    read_backup_files({file.fileName()}, data);

    struct Case {
        const char* name;
        // By description, and the setting of any other object.
        std::vector<std::pair<QString, LimitSetting>> own;
        LimitSetting others;
        // Said once, on the first page, whatever lines it takes; none without limits or classes.
        const char* judged_by;
        // Whole lines of the pages: the objects' rows, then the measurements' rows.
        std::vector<const char*> lines;
        // Texts as read whatever lines they take (a cell that wraps, a setting stated under its
        // object), and how often each stands.
        std::vector<std::pair<const char*, qsizetype>> texts;
    };
    using Kind = LimitSetting::Kind;
    const LimitSetting dissipative{Kind::limits, {1e4, 1e11}};
    const LimitSetting insulation{Kind::insulation, {1e8, {}}};
    const LimitSetting esd{Kind::esd_classes, {}};
    const char* const dissipative_said = "Limits: 1.00E+04 to 1.00E+11 \u03A9 (the customer's drawing 4711)";
    const char* const insulation_said = "Limits: at least 1.00E+08 \u03A9 (the least insulation resistance the "
                                        "equipment's standard or maker sets)";
    const char* const esd_said = "Classes: conductive below 1.00E+04 ohms, dissipative from 1.00E+04 to below "
                                 "1.00E+11 ohms, insulative from 1.00E+11 ohms (ANSI/ESD S541)";
    const char* const each_own
        = "Limits and classes: each test object's own, stated under it in the table of test objects.";
    const Case cases[] = {
        {"no limits", {}, {}, nullptr,
            {"Bench 3 mat 2 1.23E+05 3.00E+05 1.92E+05", "Motor 7 winding U-V 2 0.00E+00 4.70E+09 includes a short",
                "Floor tile 4 1 2.50E+11 2.50E+11 2.50E+11", "Bench 3 mat \u2014 recorded on 2026-12-01 10:15:00",
                "2026-12-01 10:14:00 1.23E+05 10 100", "2026-12-01 10:19:30 0.00E+00 60 10",
                "2026-12-01 10:29:00 2.50E+11 10 100"},
            {}},
        {"limits typed", {}, dissipative, dissipative_said,
            {"Bench 3 mat 2 1.23E+05 3.00E+05 1.92E+05 2 pass",
                "Motor 7 winding U-V 2 0.00E+00 4.70E+09 includes a short 1 fail",
                "Floor tile 4 1 2.50E+11 2.50E+11 2.50E+11 0 fail", "2026-12-01 10:14:00 1.23E+05 10 100 within",
                "2026-12-01 10:16:00 3.00E+05 10 100 within", "2026-12-01 10:19:00 4.70E+09 60 100 within",
                "2026-12-01 10:19:30 0.00E+00 60 10 below", "2026-12-01 10:29:00 2.50E+11 10 100 above"},
            {}},
        // Every object set alike, each on its own, is stated once as for all.
        {"the same limits set for each object",
            {{"Bench 3 mat", dissipative}, {"Motor 7 winding U-V", dissipative}, {"Floor tile 4", dissipative}}, {},
            dissipative_said,
            {"Bench 3 mat 2 1.23E+05 3.00E+05 1.92E+05 2 pass", "Floor tile 4 1 2.50E+11 2.50E+11 2.50E+11 0 fail",
                "2026-12-01 10:29:00 2.50E+11 10 100 above"},
            {}},
        {"a least insulation resistance", {}, insulation, insulation_said,
            {"Bench 3 mat 2 1.23E+05 3.00E+05 1.92E+05 0 fail",
                "Motor 7 winding U-V 2 0.00E+00 4.70E+09 includes a short 1 fail",
                "Floor tile 4 1 2.50E+11 2.50E+11 2.50E+11 1 pass", "2026-12-01 10:14:00 1.23E+05 10 100 below",
                "2026-12-01 10:19:00 4.70E+09 60 100 within", "2026-12-01 10:29:00 2.50E+11 10 100 within"},
            {}},
        {"the ESD classes", {}, esd, esd_said,
            {"Bench 3 mat 2 1.23E+05 3.00E+05 1.92E+05 dissipative",
                "Floor tile 4 1 2.50E+11 2.50E+11 2.50E+11 insulative",
                "2026-12-01 10:14:00 1.23E+05 10 100 dissipative", "2026-12-01 10:19:30 0.00E+00 60 10 conductive",
                "2026-12-01 10:29:00 2.50E+11 10 100 insulative"},
            {{"mixed (conductive 1, dissipative 1)", 1}}},
        // Each object by its own limits, stated under it; one without any has no verdict.
        {"limits of each object's own", {{"Bench 3 mat", dissipative}, {"Motor 7 winding U-V", insulation}}, {},
            each_own,
            {"Bench 3 mat 2 1.23E+05 3.00E+05 1.92E+05 2 pass",
                "Motor 7 winding U-V 2 0.00E+00 4.70E+09 includes a short 1 fail",
                "Floor tile 4 1 2.50E+11 2.50E+11 2.50E+11", "No limits", "2026-12-01 10:14:00 1.23E+05 10 100 within",
                "2026-12-01 10:19:00 4.70E+09 60 100 within", "2026-12-01 10:19:30 0.00E+00 60 10 below",
                "2026-12-01 10:29:00 2.50E+11 10 100"},
            {{dissipative_said, 1}, {insulation_said, 1}}},
        // Limits for all objects, and the classes for one: its rows name classes, the others' verdicts.
        // Beside both columns "includes a short" takes two lines.
        {"limits for all and the classes for one", {{"Floor tile 4", esd}}, dissipative, each_own,
            {"Bench 3 mat 2 1.23E+05 3.00E+05 1.92E+05 2 pass", "Motor 7 winding U-V 2 0.00E+00 4.70E+09 1 fail",
                "Floor tile 4 1 2.50E+11 2.50E+11 2.50E+11 insulative", "2026-12-01 10:19:30 0.00E+00 60 10 below",
                "2026-12-01 10:29:00 2.50E+11 10 100 insulative"},
            {{dissipative_said, 2}, {esd_said, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportContents contents = contents_with("Bench tests");
        contents.settings = {{c.own.begin(), c.own.end()}, c.others};
        contents.limits_source = QStringLiteral("the customer's drawing 4711");
        const QString path = write(data, contents);
        const QStringList lines = laid_out_lines(path);
        const QString text = pdf_text(path).simplified();
        for (const char* line : c.lines)
            EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line << "\nin\n" << lines.join('\n').toStdString();
        for (const auto& [expected, times] : c.texts)
            EXPECT_EQ(text.count(QString::fromUtf8(expected)), times) << expected << "\nin\n" << text.toStdString();
        if (c.judged_by)
            EXPECT_EQ(text.count(QString::fromUtf8(c.judged_by)), 1) << c.judged_by << "\nin\n" << text.toStdString();
        else
            EXPECT_FALSE(text.contains("Limits:") || text.contains("Classes:") || text.contains("Verdict"));
    }
}

TEST_F(Report, SaysWhenItCannotBeWrittenAndLeavesAnEarlierFileAlone)
{
    const QString nowhere = folder.filePath("missing/report.pdf");
    EXPECT_TRUE(
        write_test_report(made_up(1), contents_with("x"), nowhere).startsWith(nowhere + " could not be written: "));
    EXPECT_FALSE(QFile::exists(nowhere));
}

}
