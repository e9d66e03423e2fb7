#pragma once
// Measurements as the lines the backup file holds, so that a test compares them with the lines it
// expects, written out, and a failure shows the texts.

#include "backup/backup_lines.h"
#include "link/data_point.h"

#include <string>
#include <vector>

inline std::vector<std::string> lines_of(const std::vector<Measurement>& measurements)
{
    std::vector<std::string> lines;
    lines.reserve(measurements.size());
    for (const Measurement& measurement : measurements)
        lines.push_back(measurement_line(measurement));
    return lines;
}
