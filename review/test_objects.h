#pragma once
// The test objects of a reading: a header block's description ("Motor 7 winding U-V", "Bench 3
// mat") names the object every measurement under it belongs to, and blocks of one description, in
// one file or in the files of several days, are one object. The window writes a header block for
// each streamed measurement and for each "Acquire All Data", which after "Clear List" writes the
// meter's memory again; so a block with nothing under it names no object, and a measurement that
// stands twice (the same date and time, resistance, period and voltage) is taken once, under the
// object it first came under. The reading itself stays as the files hold it.

#include "backup/backup_reading.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <vector>

struct TestObject {
    // As written; empty for an empty description and for measurements before a file's first
    // header block.
    QString description;
    std::vector<std::size_t> measurements;  // indexes into ReviewData::measurements, in reading order
};

struct TestObjects {
    std::vector<TestObject> objects;         // in the order of their first measurement
    std::int64_t doubles = 0;                // measurements left out as standing twice
    std::vector<std::size_t> first_doubles;  // the first NAMED of them, indexes into ReviewData::measurements

    static constexpr std::size_t NAMED = 3;
};

TestObjects test_objects(const ReviewData& data);

// The description, or "(no description)" for an empty one.
QString description_or_note(const QString& description);

// What the operator is told about the doubles: "117 measurements stood twice (...) and were taken
// once", then the first of them, each on a line of its own:
// "  2026-12-01 10:14:00,1.23E+05,10,100, again in Backup 2026-12-02.csv". Empty when none.
QStringList doubles_report(const ReviewData& data, const TestObjects& objects);
