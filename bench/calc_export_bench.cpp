// 999 records with every switch on, in vertical fill, into a headless LibreOffice Calc through
// the plugin and the export's real sequence of calls. Prints the total and the cost per record.

#include "calc_export_driver.h"
#include "headless_office.h"

#include <chrono>
#include <cstdio>

namespace {
constexpr int RECORDS = 999;

QVariantList records()
{
    QVariantList values;
    for (int record = 0; record < RECORDS; ++record) {
        const int second = record % 60;
        const int minute = record / 60;
        values << QStringLiteral("2026-03-14 10:%1:%2").arg(minute, 2, 10, QChar('0')).arg(second, 2, 10, QChar('0'))
               << QStringLiteral("%1.%2E+05").arg(1 + record % 9).arg(record % 100, 2, 10, QChar('0'))
               << QString::number(15 + record % 4 * 15) << QStringLiteral("100");
    }
    return values;
}
}

int main()
{
    if (const auto reason = HeadlessOffice::unavailable_reason(); !reason.empty()) {
        std::printf("not run: %s\n", reason.c_str());
        return 0;
    }
    HeadlessOffice office;
    office.new_spreadsheet();
    const auto values = records();

    const auto start = std::chrono::steady_clock::now();
    auto sheet = open_calc_spreadsheet(office.connection());
    export_records(*sheet, values, {});
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    std::printf("%d records, all switches on, vertical fill, into a headless Calc over a local socket\n", RECORDS);
    std::printf("total %.3f s (target under 5 s), %.2f ms per record\n", elapsed.count(),
        elapsed.count() * 1000.0 / RECORDS);
    return 0;
}
