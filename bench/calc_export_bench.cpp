// "Copy to Excel" as the program runs it on a desktop, with no TESMAR_OFFICE: into a headless
// LibreOffice started as the user's own (a home folder of the bench's own, the default profile
// under it). Prints the first export (which asks the office to open its pipe), the median of 20
// exports of 100 and of 999 records, the same 100 through TESMAR_OFFICE for comparison, the
// bench's resident memory after 200 exports against after the first, and the pipes the office
// listens on. Reads every cell back.

#include "calc_export_driver.h"
#include "headless_office.h"

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/table/XCellRange.hpp>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

using namespace css;

namespace {
constexpr int SMALL = 100;
constexpr int LARGE = 999;
constexpr int TIMED_EXPORTS = 20;
constexpr int EXPORTS_FOR_MEMORY = 200;
constexpr int VALUES_PER_RECORD = 4;

using SteadyClock = std::chrono::steady_clock;

// How many of the first `rows` x `columns` cells of the first sheet hold a number.
int numbers_in_first_rows(const uno::Reference<sheet::XSpreadsheetDocument>& document, int rows, int columns)
{
    uno::Reference<container::XIndexAccess> sheets(document->getSheets(), uno::UNO_QUERY_THROW);
    uno::Reference<table::XCellRange> sheet(sheets->getByIndex(0), uno::UNO_QUERY_THROW);
    uno::Reference<sheet::XCellRangeData> block(
        sheet->getCellRangeByPosition(0, 0, columns - 1, rows - 1), uno::UNO_QUERY_THROW);
    int numbers = 0;
    for (const auto& row : block->getDataArray())
        for (const auto& value : row)
            numbers += value.getValueTypeClass() == uno::TypeClass_DOUBLE ? 1 : 0;
    return numbers;
}

std::vector<RowTexts> records(int count)
{
    std::vector<RowTexts> rows;
    for (int record = 0; record < count; ++record) {
        const int second = record % 60;
        const int minute = record / 60;
        rows.push_back(
            {QStringLiteral("2026-03-14 10:%1:%2").arg(minute, 2, 10, QChar('0')).arg(second, 2, 10, QChar('0')),
                QStringLiteral("%1.%2E+05").arg(1 + record % 9).arg(record % 100, 2, 10, QChar('0')),
                QString::number(15 + record % 4 * 15), QStringLiteral("100")});
    }
    return rows;
}

double seconds_to_export(const std::string& connection, const std::vector<RowTexts>& values)
{
    const auto start = SteadyClock::now();
    export_records(connection, values, {});
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

double median(std::vector<double> seconds)
{
    std::sort(seconds.begin(), seconds.end());
    const auto middle = seconds.size() / 2;
    return seconds.size() % 2 ? seconds[middle] : (seconds[middle - 1] + seconds[middle]) / 2;
}

// The median of `times` exports of `values`, all written below one another.
double median_export(const std::string& connection, const std::vector<RowTexts>& values, int times)
{
    std::vector<double> seconds;
    for (int exported = 0; exported < times; ++exported)
        seconds.push_back(seconds_to_export(connection, values));
    return median(seconds);
}

double resident_mb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Exports and figures into `office`, which has no spreadsheet open yet.
int measure(HeadlessOffice& office)
{
    office.new_spreadsheet();
    // The exports reach the office over the program's own connection only (see HeadlessOffice::let_go).
    office.let_go();
    const int pipes_before = office.listening_pipes();
    const auto small = records(SMALL);
    const auto large = records(LARGE);
    const std::string users_office;

    std::printf("Copy to Excel into a headless Calc of the user's own profile, no TESMAR_OFFICE, all switches on, "
                "vertical fill\n");
    const double first = seconds_to_export(users_office, small);
    const double memory_first = resident_mb();
    std::printf("first export, %d records, connecting through the office's new pipe: %.3f s\n", SMALL, first);
    const double median_small = median_export(users_office, small, TIMED_EXPORTS);
    std::printf("%d records: median of %d exports %.3f s (target under 0.1 s)\n", SMALL, TIMED_EXPORTS, median_small);
    const double median_large = median_export(users_office, large, TIMED_EXPORTS);
    std::printf("%d records: median of %d exports %.3f s\n", LARGE, TIMED_EXPORTS, median_large);
    // Switching to the socket connects afresh once, which the median passes over.
    const double median_socket = median_export(office.connection(), small, TIMED_EXPORTS);
    std::printf("for comparison, %d records through TESMAR_OFFICE=%s: median of %d exports %.3f s\n", SMALL,
        office.connection().c_str(), TIMED_EXPORTS, median_socket);

    int exported = 1 + 3 * TIMED_EXPORTS;
    int rows = SMALL + TIMED_EXPORTS * (2 * SMALL + LARGE);
    for (; exported < EXPORTS_FOR_MEMORY; ++exported, rows += SMALL)
        export_records(users_office, small, {});
    const double memory_last = resident_mb();
    std::printf("resident memory: %.1f MB after the first export, %.1f MB after %d (%+.1f MB, target within 5 MB)\n",
        memory_first, memory_last, exported, memory_last - memory_first);
    std::printf("the office's listening pipes: %d before the first export, %d after the last\n", pipes_before,
        office.listening_pipes());

    // A figure counts only for exports that landed: every value a number, in its place.
    const int numbers = numbers_in_first_rows(office.look_again(), rows, VALUES_PER_RECORD);
    std::printf("read back: %d of %d cells hold numbers\n", numbers, rows * VALUES_PER_RECORD);
    return numbers == rows * VALUES_PER_RECORD ? 0 : 1;
}
}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (const auto reason = HeadlessOffice::unavailable_reason(); !reason.empty()) {
        std::printf("not run: %s\n", reason.c_str());
        return 0;
    }
    QTemporaryDir home;
    if (!home.isValid()) {
        std::printf("not run: no temporary home folder\n");
        return 1;
    }
    // As a desktop user whose office works on the default profile under this home.
    qputenv("HOME", home.path().toUtf8());
    for (const char* name : {"XDG_CONFIG_HOME", "UserInstallation", "TESMAR_OFFICE"})
        qunsetenv(name);
    HeadlessOffice office(UsersOwn{home.path().toStdString()});
    try {
        return measure(office);
    } catch (const std::exception& error) {
        // Caught so that the office is ended with the bench.
        std::printf("failed: %s\n", error.what());
        return 1;
    }
}
