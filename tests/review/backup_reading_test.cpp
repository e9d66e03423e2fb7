// Reading backup files back: each kind of line a file may hold, files the program wrote itself,
// and files that cannot be read.

#include "backup/backup_file.h"
#include "backup/backup_lines.h"
#include "backup/backup_reading.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

const char* const FILE_NAME = "Backup 2026-12-01.csv";

ReviewData read_bytes(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ReviewData data;
    read_backup(buffer, FILE_NAME, data);
    return data;
}

// "0 2026-12-01 10:14:00,1.23E+05,10,100,": the block's index and the measurement as written.
std::vector<std::string> measurements_of(const ReviewData& data)
{
    std::vector<std::string> lines;
    for (const ReviewMeasurement& m : data.measurements)
        lines.push_back(std::to_string(m.block) + ' ' + measurement_line(m.measurement));
    return lines;
}

// "Motor 4|2026-12-01 10:15:00"
std::vector<QString> blocks_of(const ReviewData& data)
{
    std::vector<QString> blocks;
    for (const BackupBlock& b : data.blocks)
        blocks.push_back(b.description + '|' + b.recorded_on);
    return blocks;
}

std::int64_t skipped_of(const ReviewData& data) { return data.skipped.empty() ? 0 : data.skipped.front().count; }

TEST(BackupReading, TellsTheKindsOfLineApart)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        std::vector<QString> blocks;
        std::vector<std::string> measurements;
        std::int64_t skipped;
    };
    const QByteArray over_long(200 * 1024, 'x');
    const Case cases[] = {
        {"header block and measurement",
            "Motor 4\nRecorded on: 2026-12-01 10:15:00\n\n2026-12-01 10:14:00,1.23E+05,10,100,\n",
            {"Motor 4|2026-12-01 10:15:00"}, {"0 2026-12-01 10:14:00,1.23E+05,10,100,"}, 0},
        {"CR LF line ends",
            "Motor 4\r\nRecorded on: 2026-12-01 10:15:00\r\n\r\n2026-12-01 10:14:00,1.23E+05,10,100,\r\n",
            {"Motor 4|2026-12-01 10:15:00"}, {"0 2026-12-01 10:14:00,1.23E+05,10,100,"}, 0},
        {"byte-order mark", "\xEF\xBB\xBFMotor 4\nRecorded on: 2026-12-01 10:15:00\n\n",
            {"Motor 4|2026-12-01 10:15:00"}, {}, 0},
        {"byte-order mark before a measurement",
            "\xEF\xBB\xBF"
            "2026-12-01 10:14:00,0.00E+00,0,0,\n",
            {}, {"-1 2026-12-01 10:14:00,0.00E+00,0,0,"}, 0},
        {"measurements before any header block", "2026-12-01 10:14:00,1.00E-03,1,0.1,\n", {},
            {"-1 2026-12-01 10:14:00,1.00E-03,1,0.1,"}, 0},
        {"empty and prompt descriptions",
            "\nRecorded on: 2026-12-01 10:15:00\n\nEnter optional header information here\n"
            "Recorded on: 2026-12-01 10:16:00\n\n2026-12-01 10:14:00,1.00E+13,65535,0.0001,\n",
            {"|2026-12-01 10:15:00", "Enter optional header information here|2026-12-01 10:16:00"},
            {"1 2026-12-01 10:14:00,1.00E+13,65535,0.0001,"}, 0},
        {"a description that reads like a measurement",
            "2026-12-01 10:14:00,1.23E+05,10,100,\nRecorded on: 2026-12-01 10:15:00\n\n",
            {"2026-12-01 10:14:00,1.23E+05,10,100,|2026-12-01 10:15:00"}, {}, 0},
        {"description with commas and UTF-8", "Bay 4, cable 7 \xC2\xB5\xCE\xA9\nRecorded on: 2026-12-01 10:15:00\n\n",
            {QString::fromUtf8("Bay 4, cable 7 \xC2\xB5\xCE\xA9|2026-12-01 10:15:00")}, {}, 0},
        {"description that is not UTF-8", "Motor \xB5\xD8\nRecorded on: 2026-12-01 10:15:00\n\n",
            {QString::fromLatin1("Motor \xB5\xD8|2026-12-01 10:15:00")}, {}, 0},
        {"line cut by a full disk", "2026-12-01 10:14:00,1.23E+05,10,100,\n2026-12-01 10:15:00,1.23E+05,10,10", {},
            {"-1 2026-12-01 10:14:00,1.23E+05,10,100,"}, 1},
        {"last line without its line end", "2026-12-01 10:14:00,1.23E+05,10,100,", {},
            {"-1 2026-12-01 10:14:00,1.23E+05,10,100,"}, 0},
        {"another program's CSV", "Name,Value\nfoo,1\n\"a,b\",2\n", {}, {}, 3},
        {"over-long line", over_long + "\n2026-12-01 10:14:00,1.23E+05,10,100,\n", {},
            {"-1 2026-12-01 10:14:00,1.23E+05,10,100,"}, 1},
        {"no line end at all", over_long, {}, {}, 1},
        {"empty lines", "\n\n\r\n2026-12-01 10:14:00,1.23E+05,10,100,\n\n", {},
            {"-1 2026-12-01 10:14:00,1.23E+05,10,100,"}, 0},
        {"\"Recorded on\" with no real time", "Motor 4\nRecorded on: 2026-13-01 10:15:00\n\n", {}, {}, 2},
        {"\"Recorded on\" with nothing before it", "Recorded on: 2026-12-01 10:15:00\n", {}, {}, 1},
        {"other numbers the fields take", "2024-02-29 23:59:59,123,007,1,\n2024-02-29 00:00:00,1.5e-3,0,0.01,\n", {},
            {"-1 2024-02-29 23:59:59,1.23E+02,7,1,", "-1 2024-02-29 00:00:00,1.50E-03,0,0.01,"}, 0},
        {"NUL bytes", QByteArray("2026-12-01 10:14:00,1.23E+05,10,100,\0\n", 38), {}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReviewData data = read_bytes(c.bytes);
        EXPECT_EQ(blocks_of(data), c.blocks);
        EXPECT_EQ(measurements_of(data), c.measurements);
        EXPECT_EQ(skipped_of(data), c.skipped);
        EXPECT_TRUE(data.unreadable.empty());
    }
}

// What the operator is told: the count, then the lines named with why.
QStringList report_of_one(const char* reason)
{
    return {"1 line of Backup 2026-12-01.csv is not a measurement and was left out", QString("  line 1: ") + reason};
}

TEST(BackupReading, SaysWhyALineIsNotAMeasurement)
{
    struct Case {
        const char* line;
        const char* reason;
    };
    const Case cases[] = {
        {"2026-02-29 10:14:00,1.23E+05,10,100,", "the date and time 2026-02-29 10:14:00 does not exist"},
        {"2026-12-01 24:00:00,1.23E+05,10,100,", "the date and time 2026-12-01 24:00:00 does not exist"},
        {"2026-12-01 10:60:00,1.23E+05,10,100,", "the date and time 2026-12-01 10:60:00 does not exist"},
        {"2026-12-01 10:14:60,1.23E+05,10,100,", "the date and time 2026-12-01 10:14:60 does not exist"},
        {"2026-12-1 10:14:00,1.23E+05,10,100,",
            "the date and time 2026-12-1 10:14:00 is not in the form 2026-12-18 09:08:06"},
        {"2026-12-01T10:14:00,1.23E+05,10,100,",
            "the date and time 2026-12-01T10:14:00 is not in the form 2026-12-18 09:08:06"},
        {" 2026-12-01 10:14:00,1.23E+05,10,100,",
            "the date and time  2026-12-01 10:14:00 is not in the form 2026-12-18 09:08:06"},
        {"18.12.2026 09:08,1.23E+05,10,100",
            "the date and time 18.12.2026 09:08 is not in the form 2026-12-18 09:08:06"},
        {",1.23E+05,10,100,", "the date and time is not in the form 2026-12-18 09:08:06"},
        // A quote that does not close its field is part of it.
        {"\"2026-12-01 10:14:00,1.23E+05,10,100,",
            "the date and time \"2026-12-01 10:14:00 is not in the form 2026-12-18 09:08:06"},
        {"2026-12-01 10:14:00,-1.23E+05,10,100,", "the resistance -1.23E+05 is not a number of ohms of 0 or more"},
        {"2026-12-01 10:14:00,-0.00E+00,10,100,", "the resistance -0.00E+00 is not a number of ohms of 0 or more"},
        {"2026-12-01 10:14:00,nan,10,100,", "the resistance nan is not a number of ohms of 0 or more"},
        {"2026-12-01 10:14:00,inf,10,100,", "the resistance inf is not a number of ohms of 0 or more"},
        {"2026-12-01 10:14:00,1E+400,10,100,", "the resistance 1E+400 is not a number of ohms of 0 or more"},
        {"2026-12-01 10:14:00,1.23E+05x,10,100,", "the resistance 1.23E+05x is not a number of ohms of 0 or more"},
        {"2026-12-01 10:14:00,,10,100,", "the resistance is not a number of ohms of 0 or more"},
        // A decimal comma, in the quotes a spreadsheet puts around a field that holds one.
        {"2026-12-01 10:14:00,\"1,23E+05\",10,100", "the resistance 1,23E+05 is not a number of ohms of 0 or more"},
        // A field too long to help is not repeated.
        {"2026-12-01 10:14:00,1234567890123456789012345x,10,100,",
            "the resistance is not a number of ohms of 0 or more"},
        {"2026-12-01 10:14:00,1.23E+05,65536,100,",
            "the period 65536 is not a whole number of seconds from 0 to 65535"},
        {"2026-12-01 10:14:00,1.23E+05,-1,100,", "the period -1 is not a whole number of seconds from 0 to 65535"},
        {"2026-12-01 10:14:00,1.23E+05,+1,100,", "the period +1 is not a whole number of seconds from 0 to 65535"},
        {"2026-12-01 10:14:00,1.23E+05,1.5,100,", "the period 1.5 is not a whole number of seconds from 0 to 65535"},
        {"2026-12-01 10:14:00,1.23E+05,99999999999,100,",
            "the period 99999999999 is not a whole number of seconds from 0 to 65535"},
        {"2026-12-01 10:14:00,1.23E+05,10,50,", "the voltage 50 is not one the meter uses"},
        {"2026-12-01 10:14:00,1.23E+05,10,500", "the voltage 500 is not one the meter uses"},
        {"2026-12-01 10:14:00,1.23E+05,10,100.0,", "the voltage 100.0 is not one the meter uses"},
        {"2026-12-01 10:14:00,1.23E+05,10,,", "the voltage is not one the meter uses"},
        // A field's bytes are shown as text that moves no cursor: an ESC is written out.
        {"2026-12-01 10:14:00,1.23E+05,10,1\x1b[2J,", "the voltage 1\\x1b[2J is not one the meter uses"},
        {"2026-12-01 10:14:00,1.23E+05,10,100,,", "it has 5 fields where a measurement has 4"},
        {"2026-12-01 10:14:00,1.23E+05,10,100, ", "it has 5 fields where a measurement has 4"},
        {"2026-12-01 10:14:00,1.23E+05,10,", "it has 3 fields where a measurement has 4"},
        {"2026-12-01 10:14:00,1.23E+05,10", "it has 3 fields where a measurement has 4"},
        {"2026-12-01 10:14:00;1.23E+05;10;100;", "it has 1 field where a measurement has 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ReviewData data = read_bytes(QByteArray(c.line) + '\n');
        EXPECT_TRUE(data.measurements.empty());
        EXPECT_EQ(reading_report(data), report_of_one(c.reason));
    }
    // Bytes that are not UTF-8 are read as Latin-1, as descriptions are.
    const ReviewData latin = read_bytes("2026-12-01 10:14:00,1.23E+05,10,\xB5\x41,\n");
    EXPECT_EQ(reading_report(latin), report_of_one("the voltage \xC2\xB5\x41 is not one the meter uses"));
}

// As LibreOffice Calc or Excel saves the file again: without the comma after the voltage, with
// fields in quotes, with CR LF line ends.
TEST(BackupReading, ReadsTheLinesASpreadsheetSavesAgain)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        std::vector<std::string> measurements;
    };
    const Case cases[] = {
        {"no comma after the voltage", "2026-12-18 09:08:06,1.23E+05,10,100\n2026-12-18 09:09:06,4.70E+09,60,0.1\n",
            {"-1 2026-12-18 09:08:06,1.23E+05,10,100,", "-1 2026-12-18 09:09:06,4.70E+09,60,0.1,"}},
        {"CR LF line ends", "2026-12-18 09:08:06,1.23E+05,10,100\r\n2026-12-18 09:09:06,4.70E+09,60,0.1\r\n",
            {"-1 2026-12-18 09:08:06,1.23E+05,10,100,", "-1 2026-12-18 09:09:06,4.70E+09,60,0.1,"}},
        {"every field in quotes", "\"2026-12-18 09:08:06\",\"1.23E+05\",\"10\",\"100\"\r\n",
            {"-1 2026-12-18 09:08:06,1.23E+05,10,100,"}},
        {"quotes and the comma after the voltage", "\"2026-12-18 09:08:06\",\"1.23E+05\",\"10\",\"100\",\n",
            {"-1 2026-12-18 09:08:06,1.23E+05,10,100,"}},
        {"text cells in quotes, numbers as the spreadsheet writes them",
            "\"2026-12-18 09:08:06\",123000,10,\"0.0001\"\n\"2026-12-18 09:09:06\",0,65535,\"0\"\n",
            {"-1 2026-12-18 09:08:06,1.23E+05,10,0.0001,", "-1 2026-12-18 09:09:06,0.00E+00,65535,0,"}},
        {"header block, and the last line without a line end",
            "Motor 4\r\nRecorded on: 2026-12-18 09:00:00\r\n\r\n2026-12-18 09:08:06,1.23E+05,10,100\r\n"
            "2026-12-18 09:09:06,1.24E+05,10,100",
            {"0 2026-12-18 09:08:06,1.23E+05,10,100,", "0 2026-12-18 09:09:06,1.24E+05,10,100,"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReviewData data = read_bytes(c.bytes);
        EXPECT_EQ(measurements_of(data), c.measurements);
        EXPECT_TRUE(reading_report(data).isEmpty()) << reading_report(data).join('\n').toStdString();
    }
}

// The program, started again after a crash part-way through a line, ends the cut line with a line
// end and writes on. Without its comma, "...,10,10" (cut from 100 V) reads as 10 V: in a file of
// the program's own, whose lines have the comma, it is left out wherever it stands; in a file that
// a spreadsheet saved, the same line is a measurement.
TEST(BackupReading, ALineWithoutTheLastCommaIsCutShortOnlyInAFileOfTheProgramsOwn)
{
    const QString cut_short
        = "it has no comma after the voltage, as the file's other lines have: a write was cut short";
    struct Case {
        const char* name;
        QByteArray bytes;
        std::vector<std::string> measurements;
        QStringList report;
    };
    const Case cases[] = {
        {"the program's file, cut line among whole ones",
            "2026-12-18 09:00:00,1.23E+05,10,100,\n2026-12-18 09:08:06,1.23E+05,10,10\n"
            "2026-12-18 09:10:00,1.25E+05,10,100,\n",
            {"-1 2026-12-18 09:00:00,1.23E+05,10,100,", "-1 2026-12-18 09:10:00,1.25E+05,10,100,"},
            {"1 line of Backup 2026-12-01.csv is not a measurement and was left out", "  line 2: " + cut_short}},
        {"the program's file, cut line before any whole one",
            "Motor 4\nRecorded on: 2026-12-18 09:00:00\n\n2026-12-18 09:08:06,1.23E+05,10,10\n"
            "2026-12-18 09:10:00,1.25E+05,10,100,\n",
            {"0 2026-12-18 09:10:00,1.25E+05,10,100,"},
            {"1 line of Backup 2026-12-01.csv is not a measurement and was left out", "  line 4: " + cut_short}},
        {"the same lines saved by a spreadsheet",
            "2026-12-18 09:00:00,1.23E+05,10,100\n2026-12-18 09:08:06,1.23E+05,10,10\n"
            "2026-12-18 09:10:00,1.25E+05,10,100\n",
            {"-1 2026-12-18 09:00:00,1.23E+05,10,100,", "-1 2026-12-18 09:08:06,1.23E+05,10,10,",
                "-1 2026-12-18 09:10:00,1.25E+05,10,100,"},
            {}},
        // Those taken before the first line with the comma are named among the others, in order.
        {"cut lines before and after the first whole one, among other lines",
            "rubbish\n2026-12-18 09:01:00,1.23E+05,10,10\nName,Value\n2026-12-18 09:02:00,1.23E+05,10,1\n"
            "2026-12-18 09:03:00,1.23E+05,10,0.1\n2026-12-18 09:04:00,1.23E+05,10,100,\n"
            "2026-12-18 09:05:00,1.23E+05,10,0.01\n",
            {"-1 2026-12-18 09:04:00,1.23E+05,10,100,"},
            {"6 lines of Backup 2026-12-01.csv are not measurements and were left out",
                "  line 1: it has 1 field where a measurement has 4", "  line 2: " + cut_short,
                "  line 3: it has 2 fields where a measurement has 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReviewData data = read_bytes(c.bytes);
        EXPECT_EQ(measurements_of(data), c.measurements);
        EXPECT_EQ(reading_report(data), c.report);
    }
}

// Lines are counted from 1 across the reads of a large file, header blocks, empty lines and
// over-long lines included; the first three left out are named, the rest only counted.
TEST(BackupReading, NamesTheFirstThreeLinesLeftOutWithTheirNumbers)
{
    QByteArray bytes = "\xEF\xBB\xBFMotor 4\r\nRecorded on: 2026-12-01 10:15:00\r\n\r\n";
    for (int i = 0; i < 20000; ++i)
        bytes += QByteArray::fromStdString(measurement_line({{2026, 12, 1, 10, i / 60 % 60, i % 60}, 1.0, 1, 1}))
            + "\r\n";
    bytes += "rubbish\r\n" + QByteArray(200 * 1024, 'x') + "\r\n2026-12-01 11:00:00,1.23E+05,10,100,\r\n\r\n"
        + "2026-12-01 11:00:01,1.23E+05,10,500,\r\nx\r\n";
    const ReviewData data = read_bytes(bytes);
    EXPECT_EQ(data.measurements.size(), 20001u);
    EXPECT_EQ(reading_report(data),
        (QStringList{"4 lines of Backup 2026-12-01.csv are not measurements and were left out",
            "  line 20004: it has 1 field where a measurement has 4",
            "  line 20005: it is longer than 128 KiB, which no backup line is",
            "  line 20008: the voltage 500 is not one the meter uses"}));
}

// A device that raises the stop once it has handed out its first read.
class StoppedAfterOneRead final : public QBuffer {
public:
    StoppedAfterOneRead(QByteArray* bytes, StopReading& stop) : QBuffer(bytes), stop_(stop) {}

protected:
    qint64 readData(char* data, qint64 most) override
    {
        const qint64 got = QBuffer::readData(data, most);
        stop_ = true;
        return got;
    }

private:
    StopReading& stop_;
};

// A reading stopped part-way keeps the whole lines read until then, drops the line the stop cut
// (it is no line of the file's) and says it was stopped.
TEST(BackupReading, AStoppedReadingKeepsWhatItReadAndSaysSo)
{
    QByteArray bytes;
    for (int i = 0; i < 40000; ++i)
        bytes
            += QByteArray::fromStdString(measurement_line({{2026, 12, 1, 10, i / 60 % 60, i % 60}, 1.0, 1, 1})) + "\n";
    StopReading stop{false};
    StoppedAfterOneRead device(&bytes, stop);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    ReviewData data;
    read_backup(device, "Backup 2026-12-01.csv", data, &stop);

    EXPECT_TRUE(data.stopped);
    EXPECT_GT(data.measurements.size(), 0u);
    EXPECT_LT(data.measurements.size(), 40000u);
    EXPECT_TRUE(data.skipped.empty());
    EXPECT_EQ(reading_report(data), QStringList{"The reading was stopped: what was read until then is shown"});

    ReviewData more;
    read_backup_files({"/a/file/never/opened.csv"}, more, &stop);
    EXPECT_TRUE(more.unreadable.empty()) << "a raised stop opens no further file";
}

TEST(BackupReading, LinesAcrossTheReadsOfALargeFileAreWhole)
{
    // Lines of differing length, so that the reads' ends fall within lines and at their ends.
    QByteArray bytes;
    std::vector<std::string> written;
    for (int i = 0; i < 40000; ++i) {
        const Measurement m{{2026, 12, 1, i / 3600 % 24, i / 60 % 60, i % 60}, i * 1.5, i % 65536,
            static_cast<std::uint8_t>(i % voltages.size())};
        written.push_back("-1 " + measurement_line(m));
        bytes += QByteArray::fromStdString(measurement_line(m)) + "\r\n";
    }
    const ReviewData data = read_bytes(bytes);
    EXPECT_EQ(measurements_of(data), written);
    EXPECT_TRUE(data.skipped.empty());
}

class BackupFiles : public testing::Test {
protected:
    QString write_file(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir folder;
};

TEST_F(BackupFiles, CountsPerFileAndNumbersBlocksAcrossFiles)
{
    const QString first = write_file("Backup 2026-12-01.csv",
        "Motor 4\nRecorded on: 2026-12-01 10:15:00\n\n2026-12-01 10:14:00,1.23E+05,10,100,\nrubbish\n");
    const QString second = write_file("Backup 2026-12-02.csv",
        "2026-12-02 09:00:00,4.70E+09,60,10,\nx\ny\nMotor 5\nRecorded on: 2026-12-02 10:00:00\n\n"
        "2026-12-02 09:30:00,1.00E+06,60,10,\n");
    ReviewData data;
    read_backup_files({first, folder.filePath("Backup 2026-12-03.csv"), second}, data);

    EXPECT_EQ(measurements_of(data),
        (std::vector<std::string>{"0 2026-12-01 10:14:00,1.23E+05,10,100,", "-1 2026-12-02 09:00:00,4.70E+09,60,10,",
            "1 2026-12-02 09:30:00,1.00E+06,60,10,"}));
    ASSERT_EQ(data.blocks.size(), 2u);
    EXPECT_EQ(data.blocks[0].file, "Backup 2026-12-01.csv");
    EXPECT_EQ(data.blocks[1].file, "Backup 2026-12-02.csv");
    const QStringList report = reading_report(data);
    ASSERT_EQ(report.size(), 6);
    // The rest of the first line is the system's own words.
    EXPECT_TRUE(report[0].startsWith("Backup 2026-12-03.csv could not be read: ")) << report[0].toStdString();
    EXPECT_GT(report[0].size(), QString("Backup 2026-12-03.csv could not be read: ").size());
    EXPECT_EQ(report.mid(1),
        (QStringList{"1 line of Backup 2026-12-01.csv is not a measurement and was left out",
            "  line 5: it has 1 field where a measurement has 4",
            "2 lines of Backup 2026-12-02.csv are not measurements and were left out",
            "  line 2: it has 1 field where a measurement has 4",
            "  line 3: it has 1 field where a measurement has 4"}));
}

TEST_F(BackupFiles, AFolderOrAnUnreadableFileIsReportedAndTheRestRead)
{
    const QString good = write_file("Backup 2026-12-01.csv", "2026-12-01 10:14:00,1.23E+05,10,100,\n");
    const QString locked = write_file("locked.csv", "2026-12-01 10:14:00,1.23E+05,10,100,\n");
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    // Root reads any file.
    const bool locked_is_readable = QFile(locked).open(QIODevice::ReadOnly);
    ReviewData data;
    read_backup_files({folder.path(), locked, good}, data);

    EXPECT_EQ(data.measurements.size(), locked_is_readable ? 2u : 1u);
    ASSERT_EQ(data.unreadable.size(), locked_is_readable ? 1u : 2u);
    EXPECT_EQ(data.unreadable[0].file, QDir(folder.path()).dirName());
    EXPECT_FALSE(data.unreadable[0].reason.isEmpty());
    if (!locked_is_readable) {
        EXPECT_EQ(data.unreadable[1].file, "locked.csv");
        EXPECT_EQ(data.unreadable[1].reason, "Permission denied");
    }
}

#ifndef Q_OS_WIN
// Only regular files are opened: a pipe would hold the reading in its open for ever, and /dev/zero
// would never end.
TEST_F(BackupFiles, APipeOrADeviceIsReportedWithoutBeingOpened)
{
    const QString good = write_file("Backup 2026-12-01.csv", "2026-12-01 10:14:00,1.23E+05,10,100,\n");
    const QString pipe = folder.filePath("pipe.csv");
    ASSERT_EQ(mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    ReviewData data;
    read_backup_files({pipe, "/dev/zero", good}, data);

    EXPECT_EQ(data.measurements.size(), 1u);
    EXPECT_EQ(reading_report(data),
        (QStringList{"pipe.csv could not be read: it is not a file", "zero could not be read: it is not a file"}));
}
#endif

TEST_F(BackupFiles, ReadsBackWhatTheBackupFileWrote)
{
    // Windows writes the file in the system's code page, which is Western European (1252) here and
    // has no omega; elsewhere the file is UTF-8.
#ifdef Q_OS_WIN
    const QString beyond_ascii = QString::fromUtf8("Motor 4, after rewind \xC2\xB5 \xE2\x82\xAC");
#else
    const QString beyond_ascii = QString::fromUtf8("Motor 4, after rewind \xC2\xB5\xCE\xA9 \xE2\x82\xAC");
#endif
    const QString descriptions[]
        = {"Enter optional header information here", "", beyond_ascii, "2026-12-01 10:14:00,1,1,1,"};
    std::vector<Measurement> measurements;
    for (std::size_t v = 0; v < voltages.size(); ++v)
        measurements.push_back({{2026, 12, 1, 10, 14, static_cast<int>(v)}, 0.0, 0, static_cast<std::uint8_t>(v)});
    measurements.push_back({{2024, 2, 29, 23, 59, 59}, 1e-3, 65535, 7});
    measurements.push_back({{2026, 12, 31, 0, 0, 0}, 1e13, 600, 6});
    measurements.push_back({{2026, 12, 31, 0, 0, 1}, 123456.0, 60, 5});

    BackupFile backup(folder.path(), QDate(2026, 12, 1));
    ASSERT_FALSE(backup.paused());
    std::vector<std::string> written;
    int recorded = 0;
    for (const QString& description : descriptions) {
        backup.append(
            header_block(description, QStringLiteral("2026-12-01 11:00:%1").arg(recorded, 2, 10, QChar('0'))));
        QStringList lines;
        for (const Measurement& m : measurements) {
            lines << QString::fromStdString(measurement_line(m));
            written.push_back(std::to_string(recorded) + ' ' + measurement_line(m));
        }
        backup.append(lines);
        ASSERT_FALSE(backup.paused());
        ++recorded;
    }
    ReviewData data;
    read_backup_files({backup.name()}, data);

    EXPECT_EQ(measurements_of(data), written);
    ASSERT_EQ(data.blocks.size(), std::size(descriptions));
    for (std::size_t i = 0; i < data.blocks.size(); ++i) {
        EXPECT_EQ(data.blocks[i].description, descriptions[i]);
        EXPECT_EQ(data.blocks[i].recorded_on, QStringLiteral("2026-12-01 11:00:%1").arg(i, 2, 10, QChar('0')));
        EXPECT_EQ(data.blocks[i].file, "Backup 2026-12-01.csv");
    }
    EXPECT_TRUE(reading_report(data).isEmpty());
}

TEST_F(BackupFiles, AreOnlyRead)
{
    const QByteArray bytes = "Motor 4\r\nRecorded on: 2026-12-01 10:15:00\r\n\r\nrubbish";
    const QString path = write_file("Backup 2026-12-01.csv", bytes);
    const QDateTime modified = QFileInfo(path).lastModified();
    ReviewData data;
    read_backup_files({path}, data);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);
}

}
