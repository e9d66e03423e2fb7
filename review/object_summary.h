#pragma once
// The review's statistics as the window shows them beside its table: a line for all the
// measurements in view, then one per test object, and one per voltage under an object measured
// at more than one. Each object is judged by its own setting; an object under the ESD classes
// names how many fall in each class instead.

#include "review/limit_setting.h"
#include "review/test_objects.h"
#include "backup/backup_reading.h"

#include <QString>

#include <functional>
#include <vector>

struct SummaryLine {
    QString name;         // "All in view", "Bench 3 mat", "at 100 V"
    QString description;  // the object's, on its lines and its voltages'; empty on the first
    bool is_object = false;
    QString count, lowest, highest, geometric_mean, spread, within;
};

using SettingOf = std::function<LimitSetting(const QString& description)>;

// Of the measurements `in_view` marks (by index into data.measurements); objects with none in view
// have no line.
std::vector<SummaryLine> summary_lines(
    const ReviewData& data, const TestObjects& objects, const std::vector<bool>& in_view, const SettingOf& setting_of);

// The measurements outside their object's limits, by index into data.measurements; none under
// the ESD classes, which judge nothing.
std::vector<std::size_t> outside_limits(
    const ReviewData& data, const TestObjects& objects, const SettingOf& setting_of);
