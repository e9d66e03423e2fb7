// Export figures: 999 records with every switch on, written in one export into the running
// spreadsheet (on Linux the office named by TESMAR_OFFICE, else the user's own), and the time per
// record. Open an empty spreadsheet and click its first cell before running it.

#include "emulator/sample_measurements.h"
#include "export/row_texts.h"
#include "export/switch_values.h"
#include "export/transferData.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>

namespace {
constexpr int RECORDS = 999;
}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QVariantList values;
    for (const Measurement& measurement :
        insulation_test_measurements(RECORDS, QDateTime(QDate(2024, 3, 1), QTime(9, 0))))
        append_record(values, row_texts(measurement_texts(measurement)));

    const auto start = std::chrono::steady_clock::now();
    try {
        transfer(values, FILL_VERTICAL, SWITCH_ON, SWITCH_ON, SWITCH_ON, RECORDS);
    } catch (const SpreadsheetError& error) {
        std::fprintf(stderr, "export_bench: %s\n", error.what());
        transfer::xlApp.reset();
        return 1;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    transfer::xlApp.reset();
    std::printf("%d records, all switches on, vertical fill: %.3f s in all, %.2f ms per record\n", RECORDS,
        took.count(), took.count() * 1000.0 / RECORDS);
    return 0;
}
