#include "review/whole_file.h"

#include <QFile>
#include <QSaveFile>

#ifndef Q_OS_WIN
#include <sys/stat.h>

#include <unistd.h>
#endif

QString planted_link_problem(const QString& path)
{
#ifndef Q_OS_WIN
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode)
        && status.st_uid != ::geteuid())
        return QStringLiteral("%1 is a link that another user made, and it would lead the file elsewhere: name "
                              "another file, or have the link removed")
            .arg(path);
#else
    Q_UNUSED(path);
#endif
    return {};
}

QString save_whole_file(const QString& path, const QByteArray& bytes)
{
    if (const QString planted = planted_link_problem(path); !planted.isEmpty())
        return QStringLiteral("%1 could not be written: %2").arg(path, planted);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("%1 could not be written: %2").arg(path, file.errorString());
    const qint64 written = file.write(bytes);
    if (written != bytes.size()) {
        // A short write sets no error of its own: the disk took what it had room for.
        const QString reason = file.error() != QFileDevice::NoError
            ? file.errorString()
            : QStringLiteral("only %1 of %2 bytes went to the disk; is it full?").arg(written).arg(bytes.size());
        file.cancelWriting();
        return QStringLiteral("%1 could not be written: %2").arg(path, reason);
    }
    if (!file.commit())
        return QStringLiteral("%1 could not be written: %2").arg(path, file.errorString());
    return {};
}
