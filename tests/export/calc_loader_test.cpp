// Reaching LibreOffice Calc through its plugin: a missing or broken plugin is an export failure
// that says Calc is needed, the office named in TESMAR_OFFICE is the one asked for, and whatever
// the office's bridge throws reaches the export as a SpreadsheetError.

#include "testbed/memory_sheet.h"
#include "export/calc_loader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>
#include <stdexcept>
#include <string>

namespace {
std::string load_failure(const QStringList& folders)
{
    try {
        load_calc_plugin(folders);
    } catch (const SpreadsheetError& error) {
        return error.what();
    }
    return "the plugin loaded";
}

TEST(CalcLoader, AMissingOrBrokenPluginSaysThatLibreOfficeCalcIsNeeded)
{
    QTemporaryDir empty, broken;
    ASSERT_TRUE(empty.isValid() && broken.isValid());
    QFile not_a_library(QDir(broken.path()).filePath("libtesmar_calc.so"));
    ASSERT_TRUE(not_a_library.open(QIODevice::WriteOnly));
    not_a_library.write("not a shared library");
    not_a_library.close();

    const std::string missing = load_failure({empty.path()});
    EXPECT_NE(missing.find("LibreOffice Calc is needed"), std::string::npos) << missing;
    EXPECT_NE(missing.find("was not found in " + empty.path().toStdString()), std::string::npos) << missing;

    const std::string unloadable = load_failure({empty.path(), broken.path()});
    EXPECT_NE(unloadable.find("LibreOffice Calc is needed"), std::string::npos) << unloadable;
    EXPECT_NE(unloadable.find(not_a_library.fileName().toStdString() + " could not be loaded: "), std::string::npos)
        << unloadable;
}

// A stand-in for the plugin's entry point.
std::optional<std::string> asked_for;
enum class Answer { sheet, nothing, foreign_error } answer = Answer::sheet;

Spreadsheet* open_stand_in(const char* uno_connection)
{
    asked_for = uno_connection ? std::optional<std::string>(uno_connection) : std::nullopt;
    switch (answer) {
    case Answer::sheet:
        return new MemorySheet;
    case Answer::nothing:
        return nullptr;
    case Answer::foreign_error:
        throw std::runtime_error("connector refused");
    }
    return nullptr;
}

std::string open_failure()
{
    try {
        open_calc_spreadsheet(open_stand_in);
    } catch (const SpreadsheetError& error) {
        return error.what();
    }
    return "opened";
}

TEST(CalcLoader, TheOfficeIsTheUsersOwnOrTheOneNamedInTheEnvironment)
{
    qunsetenv("TESMAR_OFFICE");
    answer = Answer::sheet;
    EXPECT_NE(open_calc_spreadsheet(open_stand_in), nullptr);
    EXPECT_EQ(asked_for, std::nullopt);

    const std::string connection = "socket,host=127.0.0.1,port=2002;urp";
    qputenv("TESMAR_OFFICE", QByteArray::fromStdString(connection));
    EXPECT_NE(open_calc_spreadsheet(open_stand_in), nullptr);
    EXPECT_EQ(asked_for, connection);

    answer = Answer::nothing;
    EXPECT_NE(open_failure().find("LibreOffice Calc could not be reached"), std::string::npos) << open_failure();
    answer = Answer::foreign_error;
    EXPECT_EQ(open_failure(), "LibreOffice Calc failed: connector refused");
    qunsetenv("TESMAR_OFFICE");
}
}
