// Verdict figures: 100,000 measurements in 100 test objects, each under a header block of its own
// as streaming writes them, at two voltages, the last tenth written again: grouped into objects
// with the doubles left out, then each object's statistics by voltage, its ESD classes and every
// measurement's verdict, the median of several runs.

#include "testbed/bench_figures.h"
#include "review/limits.h"
#include "review/object_statistics.h"
#include "review/resistance_classes.h"
#include "review/test_objects.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int MEASUREMENTS = 100'000;
constexpr int OBJECTS = 100;
constexpr int DOUBLES = MEASUREMENTS / 10;
// Streamed runs of one object before the operator moves on to the next.
constexpr int RUN_LENGTH = 50;
constexpr int RUNS = 7;
constexpr std::uint8_t AT_10_V = 6;
constexpr std::uint8_t AT_100_V = 7;
const Limits LIMITS{1e4, 1e11};

// A measurement every 10 s, from 1 Ω to 10 TΩ with a short now and then; the last tenth is the
// first tenth again, as "Clear List" and "Acquire All Data" write the meter's memory once more.
ReviewData streamed_measurements()
{
    std::mt19937 random(30);
    std::uniform_real_distribution<double> decade(0, 13);
    const QDateTime start(QDate(2026, 9, 1), QTime(8, 0));
    ReviewData data;
    data.blocks.reserve(MEASUREMENTS);
    data.measurements.reserve(MEASUREMENTS);
    for (int i = 0; i < MEASUREMENTS; ++i) {
        const int object = (i / RUN_LENGTH) % OBJECTS;
        const DateTime taken = DateTime::from_qt(start.addSecs(10LL * i));
        data.blocks.push_back({QStringLiteral("Backup 2026-09-01.csv"), QStringLiteral("Bench %1 mat").arg(object),
            QString::fromStdString(taken.text())});
        const double ohms = i % 997 == 0 ? 0.0 : std::pow(10.0, decade(random));
        data.measurements.push_back({{taken, ohms, 10, i % 2 == 0 ? AT_10_V : AT_100_V}, i});
    }
    data.blocks.push_back({QStringLiteral("Backup 2026-09-12.csv"),
        QStringLiteral("Enter optional header information here"), QStringLiteral("2026-09-12 08:00:00")});
    for (int i = 0; i < DOUBLES; ++i)
        data.measurements[static_cast<std::size_t>(MEASUREMENTS - DOUBLES + i)]
            = {data.measurements[static_cast<std::size_t>(i)].measurement, MEASUREMENTS};
    return data;
}

}

int main()
{
    const ReviewData data = streamed_measurements();
    const ClassPreset& esd = esd_material_classes();
    std::vector<double> grouping, judging, totals;
    std::size_t objects_count = 0;
    std::int64_t doubles = 0;
    std::size_t passing = 0;
    std::array<std::size_t, 3> verdicts{};  // within, below, above
    std::vector<std::size_t> classes(esd.classes.size());
    for (int run = 0; run < RUNS; ++run) {
        const auto start = SteadyClock::now();
        const TestObjects objects = test_objects(data);
        grouping.push_back(milliseconds_since(start));
        const auto judged = SteadyClock::now();
        passing = 0;
        verdicts = {};
        std::fill(classes.begin(), classes.end(), 0);
        for (const TestObject& object : objects.objects) {
            passing += object_statistics(data, object, LIMITS).all.passes() ? 1 : 0;
            const std::vector<std::size_t> counts = class_counts(esd, data, object.measurements);
            for (std::size_t c = 0; c < counts.size(); ++c)
                classes[c] += counts[c];
            for (const std::size_t index : object.measurements)
                ++verdicts[static_cast<std::size_t>(
                    verdict_of(LIMITS, data.measurements[index].measurement.resistance))];
        }
        judging.push_back(milliseconds_since(judged));
        totals.push_back(milliseconds_since(start));
        objects_count = objects.objects.size();
        doubles = objects.doubles;
    }
    std::printf("%d measurements, %lld of them doubles, in %zu test objects, a header block each, at 10 V and 100 V, "
                "median of %d runs:\n",
        MEASUREMENTS, static_cast<long long>(doubles), objects_count, RUNS);
    std::printf("  grouped into test objects, doubles out     %7.1f ms\n", median(grouping));
    std::printf("  statistics by voltage, classes, verdicts   %7.1f ms\n", median(judging));
    std::printf("  together                                   %7.1f ms (target under 50 ms)\n", median(totals));
    std::printf("%s: %zu within, %zu below, %zu above; %zu objects pass. ESD classes: %zu %s, %zu %s, %zu %s\n",
        qPrintable(limits_text(LIMITS)), verdicts[0], verdicts[1], verdicts[2], passing, classes[0],
        esd.classes[0].name, classes[1], esd.classes[1].name, classes[2], esd.classes[2].name);
    return 0;
}
