#include "packaging/program_layout.h"

#include "link/trace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
const char* const FIRMWARE_FOLDER_NAME = "firmware";

QString program_folder() { return QCoreApplication::applicationDirPath(); }

QString beside_program(const QString& folder, const char* relative_path)
{
    return QDir::cleanPath(folder + QLatin1Char('/') + QLatin1String(relative_path));
}

QString canonical(const QString& path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(QDir(path).absolutePath()) : resolved;
}

bool lies_inside(const QString& path, const QString& folder)
{
    const QString inner = canonical(path);
    const QString outer = canonical(folder);
    return inner == outer || inner.startsWith(outer + QLatin1Char('/'));
}
}

ProgramLayout program_layout(const QString& program_folder, const QString& build_root)
{
    // A prefix inside the build tree (cmake --install build --prefix build/stage) is installed. The
    // firmware folder marks it: on Windows the data folder is the program's own.
    if (QFileInfo::exists(beside_program(program_folder, TESMAR_FIRMWARE_FROM_PROGRAM)))
        return ProgramLayout::installed;
    return lies_inside(program_folder, build_root) ? ProgramLayout::build_tree : ProgramLayout::installed;
}

ProgramLayout this_program_layout() { return program_layout(program_folder(), QStringLiteral(TESMAR_BUILD_ROOT)); }

QString firmware_folder()
{
    const QString folder = this_program_layout() == ProgramLayout::installed
        ? beside_program(program_folder(), TESMAR_FIRMWARE_FROM_PROGRAM)
        : QDir::current().absoluteFilePath(QLatin1String(FIRMWARE_FOLDER_NAME));
    return QDir::toNativeSeparators(folder);
}

QStringList plugin_folders()
{
    const QString installed = beside_program(program_folder(), TESMAR_PLUGIN_FROM_PROGRAM);
    if (this_program_layout() == ProgramLayout::installed)
        return {installed};
    return {QStringLiteral(TESMAR_BUILD_PLUGIN_FOLDER), installed};
}

void trace_program_folders()
{
    const QString how = this_program_layout() == ProgramLayout::installed ? QStringLiteral("installed")
                                                                          : QStringLiteral("run from its build tree");
    trace_line(upgrade_trace,
        QStringLiteral("Firmware images are looked for in %1 (%2)").arg(firmware_folder(), how).toStdString());
    trace_line(export_trace,
        QStringLiteral("The Calc plugin is looked for in %1 (%2)")
            .arg(QDir::toNativeSeparators(plugin_folders().join(QStringLiteral(", "))), how)
            .toStdString());
}
