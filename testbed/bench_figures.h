#pragma once
// What the benchmarks measure with: elapsed time, the process's resident memory, the median of runs.

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

using SteadyClock = std::chrono::steady_clock;

inline double milliseconds_since(SteadyClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// This process's resident memory in KiB, -1 where /proc does not say.
inline long resident_kib()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
