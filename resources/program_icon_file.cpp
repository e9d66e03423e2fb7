#include "resources/icon_file.h"

// Apart from icon_file.cpp so that only a program that asks for its icon file gets one made at load,
// not every test that links IconFile.
IconFile& program_icon_file()
{
    static IconFile file;
    return file;
}

namespace {
// Made during static initialisation of the executable, before main() and any window; the function-local
// static above keeps it safe to call from other static initialisers too.
[[maybe_unused]] IconFile& created_at_load = program_icon_file();
}
