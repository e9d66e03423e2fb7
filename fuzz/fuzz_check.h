#pragma once
// The fuzz targets' invariant check: a broken invariant stops the run as a crash, with the
// input that broke it saved by libFuzzer.

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void invariant_broken(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "Invariant broken at %s:%d: %s\n", file, line, condition);
    std::abort();
}

// A macro, so the message names the condition and where it stands.
#define REQUIRE(condition) ((condition) ? void() : invariant_broken(#condition, __FILE__, __LINE__))
