#include "tools/backup_files_read.h"

void say(std::ostream& errors, const QString& message)
{
    errors << "meterctl: " << message.toLocal8Bit().toStdString() << std::endl;
}

bool read_backup_files_named(
    const QStringList& files, ReviewData& data, std::ostream& errors, const QString& nothing_done)
{
    read_backup_files(files, data);
    for (const QString& line : reading_report(data))
        say(errors, line);
    if (!data.unreadable.empty()) {
        say(errors, nothing_done + QStringLiteral(": every file named must be readable"));
        return false;
    }
    if (data.measurements.empty()) {
        say(errors, QStringLiteral("no measurement in %1; %2").arg(files.join(QStringLiteral(", ")), nothing_done));
        return false;
    }
    return true;
}

TestObjects test_objects_said(const ReviewData& data, std::ostream& errors)
{
    TestObjects objects = test_objects(data);
    for (const QString& line : doubles_report(data, objects))
        say(errors, line);
    return objects;
}
