#include "tools/workbook_output.h"

#include "tools/backup_files_read.h"
#include "review/workbook.h"

namespace {

const QString NOTHING_WRITTEN = QStringLiteral("nothing written");

}

int write_workbook_output(const Invocation& invocation, std::ostream& errors)
{
    ReviewData data;
    if (!read_backup_files_named(invocation.backup_files, data, errors, NOTHING_WRITTEN))
        return EXIT_FAILED;
    const TestObjects objects = test_objects_said(data, errors);
    const QString problem
        = write_workbook(data, objects, settings_given(invocation), GIVEN_LIMITS_SOURCE, *invocation.output);
    if (problem.isEmpty())
        return EXIT_DONE;
    say(errors, problem);
    return EXIT_FAILED;
}
