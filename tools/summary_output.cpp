#include "tools/summary_output.h"

#include "tools/backup_files_read.h"
#include "review/object_statistics.h"
#include "review/resistance_classes.h"
#include "link/printable_text.h"

namespace {
const QString NO_SUMMARY = QStringLiteral("no summary");
}

int write_summary(const Invocation& invocation, std::ostream& out, std::ostream& errors)
{
    ReviewData data;
    if (!read_backup_files_named(invocation.backup_files, data, errors, NO_SUMMARY))
        return EXIT_FAILED;
    const TestObjects objects = test_objects_said(data, errors);
    if (invocation.classes)
        say(errors, QStringLiteral("classes: ") + classes_text(*invocation.classes));

    const Limits limits = invocation.limits.value_or(Limits{});
    bool every_object_passes = true;
    for (const TestObject& object : objects.objects) {
        const ResistanceStatistics s = resistance_statistics(data, object.measurements, limits);
        QStringList fields{printable_text(description_or_note(object.description)), QString::number(s.count),
            ohms_text(s.lowest), ohms_text(s.highest), geometric_mean_text(s), QString::number(s.within)};
        if (invocation.limits)
            fields << pass_or_fail(s);
        else if (invocation.classes)
            fields << classes_of_text(*invocation.classes, data, object.measurements);
        every_object_passes = every_object_passes && s.passes();
        out << fields.join(QLatin1Char('\t')).toLocal8Bit().toStdString() << '\n';
    }
    out.flush();
    return every_object_passes ? EXIT_DONE : EXIT_FAILED;
}
