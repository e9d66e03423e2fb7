#include "review/whole_file.h"

#include <QSaveFile>

QString save_whole_file(const QString& path, const QByteArray& bytes)
{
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
