#include "tools/workbook_output.h"

#include "tools/backup_files_read.h"
#include "review/test_objects.h"
#include "review/workbook.h"

namespace {

const QString NOTHING_WRITTEN = QStringLiteral("nothing written");

// The command line's limits or class, the same for every test object.
LimitSetting setting_of(const Invocation& invocation)
{
    if (invocation.classes)
        return {LimitSetting::Kind::esd_classes, {}};
    return {LimitSetting::Kind::limits, invocation.limits.value_or(Limits{})};
}

}

int write_workbook_output(const Invocation& invocation, std::ostream& errors)
{
    ReviewData data;
    if (!read_backup_files_named(invocation.backup_files, data, errors, NOTHING_WRITTEN))
        return EXIT_FAILED;
    const TestObjects objects = test_objects(data);
    for (const QString& line : doubles_report(data, objects))
        say(errors, line);
    const LimitSetting setting = setting_of(invocation);
    const QString problem = write_workbook(
        data, objects, [&setting](const QString&) { return setting; }, *invocation.output);
    if (problem.isEmpty())
        return EXIT_DONE;
    say(errors, problem);
    return EXIT_FAILED;
}
