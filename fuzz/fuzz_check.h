#pragma once
// The fuzz targets' invariant check: a broken invariant stops the run as a crash, with the
// input that broke it saved by libFuzzer.

#include <cstdio>
#include <cstdlib>
#include <source_location>

inline void require(bool condition, std::source_location where = std::source_location::current())
{
    if (condition)
        return;
    std::fprintf(stderr, "Invariant broken at %s:%u\n", where.file_name(), static_cast<unsigned>(where.line()));
    std::abort();
}
