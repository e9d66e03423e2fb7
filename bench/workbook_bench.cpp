// Workbook figures: the Excel workbook of 10,000, 100,000 and 300,000 measurements in 100 test
// objects, at two voltages, half the objects under limits and half under the ESD classes: the time
// to write it (the median of several runs), its size, and how far the process's memory rose above
// what it held before, at its highest while the workbook was written.

#include "testbed/bench_figures.h"
#include "review/test_objects.h"
#include "review/workbook.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>

namespace {

constexpr int OBJECTS = 100;
constexpr int RUNS = 3;
constexpr std::uint8_t AT_10_V = 6;
constexpr std::uint8_t AT_100_V = 7;
const int SIZES[] = {10'000, 100'000, 300'000};

// A measurement every 10 s, from 1 Ω to 10 TΩ, each object's under a block of its own.
ReviewData measurements(int count)
{
    std::mt19937 random(30);
    std::uniform_real_distribution<double> decade(0, 13);
    const QDateTime start(QDate(2026, 9, 1), QTime(8, 0));
    ReviewData data;
    for (int object = 0; object < OBJECTS; ++object)
        data.blocks.push_back({QStringLiteral("Backup 2026-09-01.csv"), QStringLiteral("Bench %1 mat").arg(object),
            QStringLiteral("2026-09-01 08:00:00")});
    data.measurements.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const DateTime taken = DateTime::from_qt(start.addSecs(10LL * i));
        data.measurements.push_back(
            {{taken, std::pow(10.0, decade(random)), 10, i % 2 == 0 ? AT_10_V : AT_100_V}, i % OBJECTS});
    }
    return data;
}

// Even objects under limits, odd ones under the classes.
ObjectSettings limits_or_classes()
{
    ObjectSettings settings;
    for (int object = 0; object < OBJECTS; ++object)
        settings.by_description.emplace(QStringLiteral("Bench %1 mat").arg(object),
            object % 2 == 0 ? LimitSetting{LimitSetting::Kind::limits, {1e4, 1e11}}
                            : LimitSetting{LimitSetting::Kind::esd_classes, {}});
    return settings;
}

// The highest resident memory since the last reset, in KiB; -1 where /proc does not say.
long peak_resident_kib()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Lets the next peak be measured from the memory held now.
void reset_peak_resident()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

}

int main()
{
    QTemporaryDir folder;
    const ObjectSettings settings = limits_or_classes();
    std::printf("%12s %12s %12s %20s\n", "measurements", "write (ms)", "size (KiB)", "memory rise (KiB)");
    for (const int count : SIZES) {
        const ReviewData data = measurements(count);
        const TestObjects objects = test_objects(data);
        const QString path = folder.filePath(QStringLiteral("bench-%1.xlsx").arg(count));
        std::vector<double> times;
        long rise = 0;
        for (int run = 0; run < RUNS; ++run) {
            reset_peak_resident();
            const long before = resident_kib();
            const auto start = SteadyClock::now();
            const QString problem = write_workbook(data, objects, settings, {}, path);
            times.push_back(milliseconds_since(start));
            rise = std::max(rise, peak_resident_kib() - before);
            if (!problem.isEmpty()) {
                std::fprintf(stderr, "%s\n", qPrintable(problem));
                return 1;
            }
        }
        std::printf("%12d %12.0f %12lld %20ld\n", count, median(times),
            static_cast<long long>(QFileInfo(path).size() / 1024), rise);
    }
    return 0;
}
