// meterctl download --sheet from the emulated meter into the test's headless Calc: the good
// measurements, in the meter's order, at the active cell, as "Copy to Excel" writes them.

#include "calc_export_fixture.h"
#include "testbed/meterctl_run.h"
#include "emulator/meter_emulator.h"
#include "emulator/pty_meter.h"
#include "link/data_point.h"

#include <com/sun/star/table/CellContentType.hpp>

#include <QDateTime>

using namespace css;

namespace {
const QDateTime HOST_TIME(QDate(2024, 3, 9), QTime(14, 5, 30));

const std::vector<Measurement> STORED{
    {{2024, 3, 8, 9, 26, 53}, 123000, 60, 7},
    {{2024, 3, 8, 9, 27, 1}, 5e9, 30, 6},
    {{2024, 3, 8, 9, 27, 10}, 0.456, 15, 1},
};
}

TEST_F(CalcExport, MeterctlDownloadWritesTheGoodMeasurementsAtTheActiveCell)
{
    MeterEmulator meter(MeterModel::kld_540c, [] { return HOST_TIME; });
    meter.add_measurements(STORED);
    // Records are counted from 1: the second one arrives corrupted and is left out.
    meter.update_faults([](MeterFaults& faults) { faults.corrupt_bulk_records = {{2, RecordCorruption::checksum}}; });
    PtyMeter pty(meter);
    select("D4");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TESMAR_OFFICE", QString::fromStdString(office->connection()));

    const Finished run = run_meterctl({"download", "--sheet", "--port", pty.slave_path()}, environment);

    EXPECT_EQ(run.exit_code, 0) << report_of(run);
    EXPECT_EQ(run.out.count('\n'), 2) << "the good measurements are still printed\n" << report_of(run);
    expect_numbers(NUMBERS_OF_TWO_RECORDS_FROM_D4);
    EXPECT_EQ(shown("D4"), "2024-03-08 09:26:53");
    EXPECT_EQ(shown("D5"), "2024-03-08 09:27:10");
    EXPECT_EQ(cell("D6")->getType(), table::CellContentType_EMPTY);
    EXPECT_TRUE(left_aligned("D5"));
    expect_active(3, 5);
}
