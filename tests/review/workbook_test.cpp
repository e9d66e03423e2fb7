// The review's Excel workbook, read back by LibreOffice without its window: each sheet converted to
// CSV, once as the cells show (the formats) and once as they hold (numbers and dates, not texts).

#include "testbed/windows_skip.h"
#include "testbed/workbook_rows.h"
#include "review/resistance_classes.h"
#include "review/workbook.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <clocale>
#include <string>

namespace {

// LibreOffice's CSV filter: comma, double quotes, UTF-8, from line 1, cells as shown or as held,
// every sheet to a file of its own.
QString csv_filter(bool as_shown)
{
    return QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,%1,false,false,-1")
        .arg(as_shown ? "true" : "false");
}

// The sheet's CSV lines, as LibreOffice reads the workbook, one line each, so that a difference
// prints as text.
std::string sheet_lines(const QString& workbook, const QString& sheet, bool as_shown);

std::string lines_of(const QStringList& lines) { return lines.join("\n").toStdString(); }

QStringList sheet_line_list(const QString& workbook, const QString& sheet, bool as_shown)
{
    QTemporaryDir out;
    QProcess office;
    office.start("soffice",
        {"-env:UserInstallation=file://" + out.filePath("profile"), "--headless", "--norestore", "--convert-to",
            csv_filter(as_shown), "--outdir", out.path(), workbook});
    if (!office.waitForFinished(120'000) || office.exitCode() != 0) {
        ADD_FAILURE() << "soffice failed (libreoffice-calc-nogui installed?): "
                      << office.readAllStandardError().toStdString();
        return {};
    }
    QFile csv(out.filePath(QFileInfo(workbook).completeBaseName() + "-" + sheet + ".csv"));
    if (!csv.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no sheet " << sheet.toStdString() << " came out: " << office.readAll().toStdString();
        return {};
    }
    return QString::fromUtf8(csv.readAll()).split("\n", Qt::SkipEmptyParts);
}

std::string sheet_lines(const QString& workbook, const QString& sheet, bool as_shown)
{
    return lines_of(sheet_line_list(workbook, sheet, as_shown));
}

ReviewMeasurement at(std::int32_t block, int minute, double ohms, int period, std::uint8_t voltage_code)
{
    return {{{2026, 12, 1, 10, minute, 0}, ohms, period, voltage_code}, block};
}

// A bench mat under limits, measured at 10 V and 100 V and acquired twice; a winding classed,
// with a short; measurements before any description; each block as the window writes it.
ReviewData bench_winding_and_unnamed()
{
    ReviewData data;
    data.blocks = {{"Backup 2026-12-01.csv", "Bench 3 mat", "2026-12-01 10:20:00"},
        {"Backup 2026-12-01.csv",
            QString::fromUtf8("Motor 7 winding U-V, 20 \xC2\xB0"
                              "C"),
            "2026-12-01 10:30:00"},
        {"Backup 2026-12-02.csv", "Bench 3 mat", "2026-12-02 08:00:00"}};
    data.measurements = {at(ReviewMeasurement::NO_BLOCK, 1, 1.0e4, 2, 5), at(0, 14, 1.23e5, 10, 6),
        at(0, 15, 5.0e8, 15, 7), at(1, 25, 0, 60, 7), at(1, 26, 2.5e11, 60, 7), at(2, 14, 1.23e5, 10, 6)};
    return data;
}

ObjectSettings bench_limits_winding_classes()
{
    return {{{"Bench 3 mat", {LimitSetting::Kind::limits, {1e6, 1e9}}},
                {QString::fromUtf8("Motor 7 winding U-V, 20 \xC2\xB0"
                                   "C"),
                    {LimitSetting::Kind::esd_classes, {}}}},
        {}};
}

// The C library's numbers as a German desktop writes them, with a decimal comma: the program takes
// the desktop's locale, and printf then writes 46357.43 as "46357,43".
class GermanCNumbers {
public:
    GermanCNumbers() : before_(std::setlocale(LC_NUMERIC, nullptr))
    {
#ifdef Q_OS_WIN
        taken_ = std::setlocale(LC_NUMERIC, "German_Germany.1252") != nullptr;
#else
        taken_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
#endif
    }
    ~GermanCNumbers() { std::setlocale(LC_NUMERIC, before_.c_str()); }
    bool taken() const { return taken_; }

private:
    std::string before_;
    bool taken_ = false;
};

class Workbook : public ::testing::Test {
protected:
    // Written on Windows too, where only the reading back is left out; under a locale of decimal
    // commas, which the workbook's numbers must not take.
    void SetUp() override
    {
        path_ = folder_.filePath("Review.xlsx");
        const ReviewData data = bench_winding_and_unnamed();
        const GermanCNumbers german;
#ifndef Q_OS_WIN
        ASSERT_TRUE(german.taken()) << "the locale de_DE.UTF-8 is missing (scripts/install_dependencies.sh makes it)";
#endif
        ASSERT_EQ(write_workbook(data, test_objects(data), bench_limits_winding_classes(), "typed in the test", path_)
                      .toStdString(),
            "");
        // The thread's own numbers as they were.
        if (german.taken()) {
            EXPECT_EQ(std::string(std::localeconv()->decimal_point), ",");
        }
        QFile written(path_);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        ASSERT_EQ(written.read(4), QByteArray("PK\x03\x04", 4));
        SKIP_ON_WINDOWS("the workbook is read back with LibreOffice and unzip, Linux programs");
    }

    QTemporaryDir folder_;
    QString path_;
};

TEST_F(Workbook, HoldsEachMeasurementOnceObjectByObjectWithItsObjectsVerdictOrClass)
{
    const QStringList shown{
        QString::fromUtf8("Date and Time,Resistance (\xCE\xA9),Electrification Period (s),Test Voltage (V),Object,"
                          "Verdict or Class"),
        "2026-12-01 10:01:00,1.00E+04,2,1,(no description),",
        "2026-12-01 10:14:00,1.23E+05,10,10,Bench 3 mat,below",
        "2026-12-01 10:15:00,5.00E+08,15,100,Bench 3 mat,within",
        QString::fromUtf8("2026-12-01 10:25:00,0.00E+00,60,100,\"Motor 7 winding U-V, 20 \xC2\xB0"
                          "C\",conductive"),
        QString::fromUtf8("2026-12-01 10:26:00,2.50E+11,60,100,\"Motor 7 winding U-V, 20 \xC2\xB0"
                          "C\",insulative"),
    };
    EXPECT_EQ(sheet_lines(path_, MEASUREMENTS_SHEET, true), lines_of(shown));
}

// Held as numbers, so a spreadsheet sums, sorts and plots them; the date and time as Excel's serial
// day number with a date format (46357 is 2026-12-01), which is what makes it a date-time cell.
TEST_F(Workbook, HoldsDatesAndNumbersNotTheirTexts)
{
    const QStringList held = sheet_line_list(path_, MEASUREMENTS_SHEET, false);
    ASSERT_EQ(held.size(), 6);
    EXPECT_TRUE(held[2].endsWith(",123000,10,10,Bench 3 mat,below")) << held[2].toStdString();
    EXPECT_TRUE(held[5].endsWith(",250000000000,60,100,\"Motor 7 winding U-V, 20 \u00B0C\",insulative"))
        << held[5].toStdString();

    QProcess unzip;
    unzip.start("unzip", {"-p", path_, "xl/worksheets/sheet1.xml"});
    ASSERT_TRUE(unzip.waitForFinished(30'000)) << "unzip did not finish";
    const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_TRUE(QRegularExpression(R"(<c r="A3" s="\d+"><v>46357\.42638888\d*</v></c>)").match(xml).hasMatch())
        << xml.left(2000).toStdString();
}

TEST_F(Workbook, SumsEachObjectUpByVoltageWithWhatItWasJudgedBy)
{
    const QString winding = QString::fromUtf8("\"Motor 7 winding U-V, 20 \xC2\xB0"
                                              "C\"");
    const QStringList shown{
        QString::fromUtf8("Object,Test Voltage (V),Count,Lowest (\xCE\xA9),Highest (\xCE\xA9),Geometric Mean "
                          "(\xCE\xA9),Spread of log10 R (decades),Within Limits,Verdict,Judged By"),
        "(no description),,1,1.00E+04,1.00E+04,1.00E+04,,,,",
        QString::fromUtf8(
            "Bench 3 mat,,2,1.23E+05,5.00E+08,7.84E+06,2.55,1,fail,1.00E+06 to 1.00E+09 \xCE\xA9 (typed in the test)"),
        QString::fromUtf8(
            "Bench 3 mat,10,1,1.23E+05,1.23E+05,1.23E+05,,0,fail,1.00E+06 to 1.00E+09 \xCE\xA9 (typed in the test)"),
        QString::fromUtf8(
            "Bench 3 mat,100,1,5.00E+08,5.00E+08,5.00E+08,,1,pass,1.00E+06 to 1.00E+09 \xCE\xA9 (typed in the test)"),
        winding + ",,2,0.00E+00,2.50E+11,includes a short,,,\"mixed (conductive 1, insulative 1)\",\""
            + classes_text(esd_material_classes()) + "\"",
        ",,,,,,,,,",
        "\"1 measurement stood twice (the same date and time, resistance, period and voltage) and was taken "
        "once\",,,,,,,,,",
        "\"2026-12-01 10:14:00,1.23E+05,10,10, again in Backup 2026-12-02.csv\",,,,,,,,,",
    };
    EXPECT_EQ(sheet_lines(path_, STATISTICS_SHEET, true), lines_of(shown));
}

TEST(WorkbookTexts, ATextLongerThanACellHoldsIsCutThere)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("Long.xlsx");
    ReviewData data;
    data.blocks = {{"Backup 2026-12-01.csv", QString(40'000, 'a'), "2026-12-01 10:20:00"}};
    data.measurements = {at(0, 14, 1.23e5, 10, 6)};

    ASSERT_EQ(write_workbook(data, test_objects(data), {}, {}, path).toStdString(), "");

    SKIP_ON_WINDOWS("the workbook is read back with unzip, a Linux program");
    const std::vector<std::string> rows = sheet_texts(path, 1);
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[1], std::string(32'767, 'a'));
}

TEST(WorkbookNotWritten, SaysWhyAndLeavesWhatWasThere)
{
    QTemporaryDir folder;
    const ReviewData data = bench_winding_and_unnamed();
    const TestObjects objects = test_objects(data);

    const QString missing_folder = folder.filePath("no such folder/Review.xlsx");
    const QString problem = write_workbook(data, objects, bench_limits_winding_classes(), {}, missing_folder);
    EXPECT_TRUE(
        problem.startsWith("The workbook " + QDir::toNativeSeparators(missing_folder) + " could not be written: "))
        << problem.toStdString();
    EXPECT_FALSE(QFile::exists(missing_folder));

    // More than a sheet's rows: refused before anything is written.
    const QString earlier = folder.filePath("Earlier.xlsx");
    QFile file(earlier);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("an earlier workbook");
    file.close();
    TestObjects too_many;
    too_many.objects.push_back({"Bench 3 mat", std::vector<std::size_t>(1'048'576, 0)});
    EXPECT_EQ(write_workbook(data, too_many, bench_limits_winding_classes(), {}, earlier).toStdString(),
        ("The workbook " + QDir::toNativeSeparators(earlier)
            + " could not be written: a sheet holds at most 1048575 measurements and these are 1048576; open fewer "
              "backup files")
            .toStdString());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "an earlier workbook");
}

}
