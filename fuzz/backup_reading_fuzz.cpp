// Reading a backup file: any bytes are read to their end, and what is taken from them holds
// together: each measurement writes back as a line that reads as the same measurement, each block
// a measurement names exists, no line is both taken and left out, and the lines left out that are
// named are the first few, each a line of the file, in its order, with a reason.

#include "fuzz/fuzz_check.h"
#include "backup/backup_lines.h"
#include "backup/backup_reading.h"

#include <QBuffer>

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    buffer.open(QIODevice::ReadOnly);
    ReviewData read;
    read_backup(buffer, QStringLiteral("Backup 2026-12-01.csv"), read);

    REQUIRE(read.unreadable.empty());
    REQUIRE(read.skipped.size() <= 1);
    const auto lines = static_cast<std::int64_t>(std::count(data, data + size, '\n')) + 1;
    const std::int64_t skipped = read.skipped.empty() ? 0 : read.skipped.front().count;
    REQUIRE(static_cast<std::int64_t>(read.measurements.size()) + 2 * static_cast<std::int64_t>(read.blocks.size())
            + skipped
        <= lines);
    if (!read.skipped.empty()) {
        const SkippedLines& skipped = read.skipped.front();
        REQUIRE(skipped.first.size()
            == std::min<std::size_t>(static_cast<std::size_t>(skipped.count), SkippedLines::NAMED));
        std::int64_t before = 0;
        for (const LeftOutLine& line : skipped.first) {
            REQUIRE(line.number > before && line.number <= lines && !line.reason.isEmpty());
            before = line.number;
        }
    }
    for (const BackupBlock& block : read.blocks)
        REQUIRE(block.recorded_on.size() == 19);
    for (const ReviewMeasurement& m : read.measurements) {
        REQUIRE(m.block >= ReviewMeasurement::NO_BLOCK && m.block < static_cast<std::int32_t>(read.blocks.size()));
        const std::string line = measurement_line(m.measurement);
        const MeasurementLine again = parse_measurement_line(line);
        REQUIRE(again.measurement && again.comma_after_voltage && measurement_line(*again.measurement) == line);
    }
    return 0;
}
