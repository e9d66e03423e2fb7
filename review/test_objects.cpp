#include "review/test_objects.h"

#include <QHash>

#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace {

const QString NO_DESCRIPTION = QStringLiteral("(no description)");

// Whole seconds from year 0 on a calendar of 13 months of 32 days: unique for every real date and
// time, and cheap.
std::int64_t time_key(const DateTime& t)
{
    return ((((std::int64_t{t.year} * 13 + t.month) * 32 + t.day) * 24 + t.hour) * 60 + t.minute) * 60 + t.second;
}

struct SameMeasurement {
    const ReviewData* data;

    const Measurement& at(std::size_t index) const { return data->measurements[index].measurement; }

    bool operator()(std::size_t a, std::size_t b) const
    {
        const Measurement& x = at(a);
        const Measurement& y = at(b);
        return x.date_time == y.date_time && x.resistance == y.resistance && x.period == y.period
            && x.voltage_code == y.voltage_code;
    }
};

struct MeasurementHash {
    const ReviewData* data;

    std::size_t operator()(std::size_t index) const
    {
        const Measurement& m = data->measurements[index].measurement;
        std::size_t hash = std::hash<std::int64_t>{}(time_key(m.date_time));
        for (const std::size_t part :
            {std::hash<double>{}(m.resistance), std::hash<int>{}(m.period), std::hash<int>{}(m.voltage_code)})
            hash = hash * 31 + part;
        return hash;
    }
};

QString description_of(const ReviewData& data, const ReviewMeasurement& row)
{
    return row.block == ReviewMeasurement::NO_BLOCK ? QString()
                                                    : data.blocks[static_cast<std::size_t>(row.block)].description;
}

}

QString description_or_note(const QString& description) { return description.isEmpty() ? NO_DESCRIPTION : description; }

TestObjects test_objects(const ReviewData& data)
{
    TestObjects result;
    std::unordered_set<std::size_t, MeasurementHash, SameMeasurement> taken(
        data.measurements.size(), MeasurementHash{&data}, SameMeasurement{&data});
    QHash<QString, std::size_t> object_of;
    for (std::size_t i = 0; i < data.measurements.size(); ++i) {
        if (!taken.insert(i).second) {
            ++result.doubles;
            if (result.first_doubles.size() < TestObjects::NAMED)
                result.first_doubles.push_back(i);
            continue;
        }
        const QString description = description_of(data, data.measurements[i]);
        const auto found = object_of.constFind(description);
        if (found == object_of.cend()) {
            object_of.insert(description, result.objects.size());
            result.objects.push_back({description, {i}});
        } else {
            result.objects[*found].measurements.push_back(i);
        }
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
