#pragma once
// Where the program finds its own files: the firmware folder and the Calc plugin. An installed
// program looks only in its installed folders, found relative to its own, so the installed tree
// can be moved; one that runs from its build tree looks in the build tree and the working folder.

#include <QString>
#include <QStringList>

enum class ProgramLayout { installed, build_tree };

// The layout of a program in `program_folder` built in `build_root`: the build tree when the
// program lies inside the build root and has no installed firmware folder beside it.
ProgramLayout program_layout(const QString& program_folder, const QString& build_root);

// The layout of this process's program.
ProgramLayout this_program_layout();

// The firmware image folder: <program>/../share/tesmar-connect/firmware when installed
// (<program>\firmware on Windows), "firmware" in the current working directory when run from the
// build tree.
QString firmware_folder();

// The folders searched for the Calc plugin, in order: the installed plugin folder only, or, from
// the build tree, the build tree's plugin folder first.
QStringList plugin_folders();

// Trace lines saying where this program looks for firmware images and the plugin.
void trace_program_folders();
