// Test objects out of backup files as the window writes them: a block for each streamed
// measurement, blocks with nothing under them, and the meter's memory written again.

#include "review/test_objects.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <string>
#include <vector>

namespace {

// Turns backup text into grouped test objects and compares the grouping as short strings.
// read_days feeds the days one after another into a single ReviewData, test_objects groups its
// measurements by description and sets repeats aside, and objects_of or doubles_report puts the
// result into words. The grouping refers to measurements by index, so it has to be read together
// with the data it was made from.
ReviewData read_days(const std::vector<QByteArray>& days)
{
    ReviewData data;
    int day = 1;
    // The order of the days matters, since a repeated measurement stays with the object where it
    // was read first.
    for (const QByteArray& bytes : days) {
        QBuffer buffer;
        // The bytes go in before the buffer is opened, because QBuffer ignores setData while it is
        // open.
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        // Appends to the data of the earlier days. The number is padded to two digits, so the
        // first day becomes "Backup 2026-12-01.csv" and the second "Backup 2026-12-02.csv".
        read_backup(buffer, QStringLiteral("Backup 2026-12-%1.csv").arg(day++, 2, 10, QLatin1Char('0')), data);
    }
    return data;
}

// "Bench 3 mat: 12-01 10:14, 12-01 10:16": the object and the times of its measurements.
std::vector<std::string> objects_of(const ReviewData& data, const TestObjects& objects)
{
    std::vector<std::string> lines;
    for (const TestObject& object : objects.objects) {
        std::string line = description_or_note(object.description).toStdString() + ':';
        // The entries of an object are indexes into data.measurements. From "2026-12-01 10:14:00"
        // the eleven characters after the year are kept, "12-01 10:14", so measurements that
        // differ only in value, period or voltage show as the same time repeated.
        for (std::size_t i = 0; i < object.measurements.size(); ++i)
            line += (i == 0 ? " " : ", ")
                + data.measurements[object.measurements[i]].measurement.date_time.text().substr(5, 11);
        lines.push_back(line);
    }
    return lines;
}

// A measurement counts as a double when time, resistance, period and voltage all agree, whatever
// description it stands under. The first one keeps its place and later ones are only counted.
TEST(TestObjects, GroupsTheBlocksOfOneDescriptionAndTakesEachMeasurementOnce)
{
    // An entry of days is the content of one file, and doubles is the number of measurements left
    // out as repeats.
    struct Case {
        const char* name;
        std::vector<QByteArray> days;
        std::vector<std::string> objects;
        std::int64_t doubles;
    };
    // Objects come in the order of their first measurement, not of their first header: the motor's
    // empty blocks yield no object at all. In the case of the memory written again, the third
    // block holds three measurements, two of them known, so its object keeps only 10:50 and
    // doubles is 2. Line ends and a missing last comma make no difference, since values are
    // compared and not the text of the line.
    const Case cases[] = {
        {"streamed, each measurement under a block of its own",
            {"Bench 3 mat\nRecorded on: 2026-12-01 10:14:05\n\n2026-12-01 10:14:00,1.23E+05,10,100,\n"
             "Bench 3 mat\nRecorded on: 2026-12-01 10:16:05\n\n2026-12-01 10:16:00,1.30E+05,10,100,\n"},
            {"Bench 3 mat: 12-01 10:14, 12-01 10:16"}, 0},
        {"a block with nothing under it names no object",
            {"Motor 7 winding U-V\nRecorded on: 2026-12-01 10:00:00\n\n"
             "Bench 3 mat\nRecorded on: 2026-12-01 10:14:05\n\n2026-12-01 10:14:00,1.23E+05,10,100,\n"
             "Motor 7 winding U-V\nRecorded on: 2026-12-01 10:20:00\n\n"},
            {"Bench 3 mat: 12-01 10:14"}, 0},
        {"a description that comes back later is the same object",
            {"Bench 3 mat\nRecorded on: 2026-12-01 10:14:05\n\n2026-12-01 10:14:00,1.23E+05,10,100,\n"
             "Motor 7 winding U-V\nRecorded on: 2026-12-01 10:15:05\n\n2026-12-01 10:15:00,4.70E+09,60,100,\n"
             "Bench 3 mat\nRecorded on: 2026-12-01 10:16:05\n\n2026-12-01 10:16:00,1.30E+05,10,100,\n"},
            {"Bench 3 mat: 12-01 10:14, 12-01 10:16", "Motor 7 winding U-V: 12-01 10:15"}, 0},
        {"and so on the next day",
            {"Bench 3 mat\nRecorded on: 2026-12-01 10:14:05\n\n2026-12-01 10:14:00,1.23E+05,10,100,\n",
                "Bench 3 mat\r\nRecorded on: 2026-12-02 09:00:05\r\n\r\n2026-12-02 09:00:00,1.25E+05,10,100,\r\n"},
            {"Bench 3 mat: 12-01 10:14, 12-02 09:00"}, 0},
        {"Clear List, then Acquire All Data writes the meter's memory again",
            {"Bench 3 mat\nRecorded on: 2026-12-01 10:14:05\n\n2026-12-01 10:14:00,1.23E+05,10,100,\n"
             "Bench 3 mat\nRecorded on: 2026-12-01 10:16:05\n\n2026-12-01 10:16:00,1.30E+05,10,100,\n"
             "Enter optional header information here\nRecorded on: 2026-12-01 11:00:00\n\n"
             "2026-12-01 10:14:00,1.23E+05,10,100,\n2026-12-01 10:16:00,1.30E+05,10,100,\n"
             "2026-12-01 10:50:00,2.00E+06,10,100,\n"},
            {"Bench 3 mat: 12-01 10:14, 12-01 10:16", "Enter optional header information here: 12-01 10:50"}, 2},
        {"a download of the next day holds the first day's measurements again",
            {"Bench 3 mat\nRecorded on: 2026-12-01 10:14:05\n\n2026-12-01 10:14:00,1.23E+05,10,100,\n",
                "Bench 3 mat\nRecorded on: 2026-12-02 09:00:05\n\n2026-12-01 10:14:00,1.23E+05,10,100\n"},
            {"Bench 3 mat: 12-01 10:14"}, 1},
        {"the same time with another value, period or voltage is no double",
            {"Bench 3 mat\nRecorded on: 2026-12-01 10:14:05\n\n2026-12-01 10:14:00,1.23E+05,10,100,\n"
             "2026-12-01 10:14:00,1.24E+05,10,100,\n2026-12-01 10:14:00,1.23E+05,60,100,\n"
             "2026-12-01 10:14:00,1.23E+05,10,10,\n"},
            {"Bench 3 mat: 12-01 10:14, 12-01 10:14, 12-01 10:14, 12-01 10:14"}, 0},
        {"an empty description and lines before any block are the object without one",
            {"2026-12-01 10:10:00,1.00E+03,10,10,\n\nRecorded on: 2026-12-01 10:14:05\n\n"
             "2026-12-01 10:14:00,1.23E+05,10,100,\n"},
            {"(no description): 12-01 10:10, 12-01 10:14"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReviewData data = read_days(c.days);
        // A line the reader skipped would otherwise look like a grouping error. A failure here
        // ends the whole test, including the cases after it.
        ASSERT_TRUE(data.skipped.empty());
        const TestObjects objects = test_objects(data);
        // Compares the full list, so an extra object, a lost measurement or a changed order fails.
        EXPECT_EQ(objects_of(data, objects), c.objects);
        EXPECT_EQ(objects.doubles, c.doubles);
    }
}

// The count covers all doubles, but only the first three are listed, in the order they were read.
TEST(TestObjects, SaysHowManyStoodTwiceAndNamesTheFirst)
{
    QByteArray again = "Enter optional header information here\nRecorded on: 2026-12-02 11:00:00\n\n";
    // Repeats the five minutes 10 to 14 in a second file, under another description.
    for (int minute = 10; minute < 15; ++minute)
        again += QStringLiteral("2026-12-01 10:%1:00,1.23E+05,10,100,\n").arg(minute).toLatin1();
    // The first file already holds one double of its own: 10:10 stands before any header and again
    // at the end of the bench's block. With the five of the second file that makes 6.
    const ReviewData data = read_days({"2026-12-01 10:10:00,1.23E+05,10,100,\n"
                                       "Bench 3 mat\nRecorded on: 2026-12-01 10:16:05\n\n"
                                       "2026-12-01 10:11:00,1.23E+05,10,100,\n2026-12-01 10:12:00,1.23E+05,10,100,\n"
                                       "2026-12-01 10:13:00,1.23E+05,10,100,\n2026-12-01 10:14:00,1.23E+05,10,100,\n"
                                       "2026-12-01 10:10:00,1.23E+05,10,100,\n",
        again});
    // With more than one file read, a double is listed with the file that repeats it, even when
    // that is the file it first stood in.
    EXPECT_EQ(doubles_report(data, test_objects(data)),
        (QStringList{"6 measurements stood twice (the same date and time, resistance, period and voltage) and were "
                     "taken once",
            "  2026-12-01 10:10:00,1.23E+05,10,100, again in Backup 2026-12-01.csv",
            "  2026-12-01 10:10:00,1.23E+05,10,100, again in Backup 2026-12-02.csv",
            "  2026-12-01 10:11:00,1.23E+05,10,100, again in Backup 2026-12-02.csv"}));

    // One double changes the wording to the singular, and with a single file read the line names
    // no file.
    const ReviewData one = read_days({"2026-12-01 10:10:00,1.23E+05,10,100,\n2026-12-01 10:10:00,1.23E+05,10,100,\n"});
    EXPECT_EQ(doubles_report(one, test_objects(one)),
        (QStringList{"1 measurement stood twice (the same date and time, resistance, period and voltage) and was "
                     "taken once",
            "  2026-12-01 10:10:00,1.23E+05,10,100,"}));
    // Without doubles the report is an empty list, not a sentence with a count of 0.
    const ReviewData none = read_days({"2026-12-01 10:10:00,1.23E+05,10,100,\n"});
    EXPECT_TRUE(doubles_report(none, test_objects(none)).isEmpty());
}

}
