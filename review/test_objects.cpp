#include "review/test_objects.h"

#include "backup/backup_lines.h"

#include <QHash>

#include <algorithm>
#include <tuple>

namespace {

const QString NO_DESCRIPTION = QStringLiteral("(no description)");

// Whole seconds on a calendar of 13 months of 32 days: one for every date and time, and cheap.
std::int64_t time_key(const DateTime& t)
{
    return ((((std::int64_t{t.year} * 13 + t.month) * 32 + t.day) * 24 + t.hour) * 60 + t.minute) * 60 + t.second;
}

// What makes two measurements the same, and where the measurement stands in the reading.
struct Key {
    std::int64_t time;
    double resistance;
    int period;
    std::uint8_t voltage_code;
    std::size_t index;

    bool same_measurement(const Key& other) const
    {
        return time == other.time && resistance == other.resistance && period == other.period
            && voltage_code == other.voltage_code;
    }
    auto order() const { return std::tie(time, resistance, period, voltage_code, index); }
};

// Which measurements stand earlier in the reading already. Sorted by what they hold and then by
// where they stand, the same ones lie side by side with the first read first; the sort keeps a
// reading of one time throughout (a meter whose clock stands) from comparing each with each.
std::vector<bool> doubles_of(const ReviewData& data)
{
    std::vector<Key> keys;
    keys.reserve(data.measurements.size());
    for (std::size_t i = 0; i < data.measurements.size(); ++i) {
        const Measurement& m = data.measurements[i].measurement;
        keys.push_back({time_key(m.date_time), m.resistance, m.period, m.voltage_code, i});
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.order() < b.order(); });
    std::vector<bool> doubles(data.measurements.size(), false);
    for (std::size_t k = 1; k < keys.size(); ++k)
        if (keys[k].same_measurement(keys[k - 1]))
            doubles[keys[k].index] = true;
    return doubles;
}

const QString NONE;

const QString& description_of(const ReviewData& data, const ReviewMeasurement& row)
{
    return row.block == ReviewMeasurement::NO_BLOCK ? NONE
                                                    : data.blocks[static_cast<std::size_t>(row.block)].description;
}

}

QString description_or_note(const QString& description) { return description.isEmpty() ? NO_DESCRIPTION : description; }

TestObjects test_objects(const ReviewData& data)
{
    TestObjects result;
    const std::vector<bool> doubles = doubles_of(data);
    QHash<QString, std::size_t> object_of;
    // Streaming writes a block for each measurement, mostly of the description before: that one
    // is looked up once.
    QString last_description;
    std::size_t last_object = 0;
    for (std::size_t i = 0; i < data.measurements.size(); ++i) {
        if (doubles[i]) {
            ++result.doubles;
            if (result.first_doubles.size() < TestObjects::NAMED)
                result.first_doubles.push_back(i);
            continue;
        }
        const QString& description = description_of(data, data.measurements[i]);
        if (result.objects.empty() || description != last_description) {
            const auto found = object_of.constFind(description);
            if (found == object_of.cend()) {
                last_object = result.objects.size();
                object_of.insert(description, last_object);
                result.objects.push_back({description, {}});
            } else {
                last_object = *found;
            }
            last_description = description;
        }
        result.objects[last_object].measurements.push_back(i);
    }
    return result;
}

QStringList doubles_report(const ReviewData& data, const TestObjects& objects)
{
    if (objects.doubles == 0)
        return {};
    QStringList lines{objects.doubles == 1
            ? QStringLiteral("1 measurement stood twice (the same date and time, resistance, period and voltage) "
                             "and was taken once")
            : QStringLiteral("%1 measurements stood twice (the same date and time, resistance, period and voltage) "
                             "and were taken once")
                  .arg(objects.doubles)};
    for (const std::size_t index : objects.first_doubles) {
        const ReviewMeasurement& row = data.measurements[index];
        QString line = QStringLiteral("  ") + QString::fromStdString(measurement_line(row.measurement));
        if (row.block != ReviewMeasurement::NO_BLOCK)
            line += QStringLiteral(" again in ") + data.blocks[static_cast<std::size_t>(row.block)].file;
        lines << line;
    }
    return lines;
}
