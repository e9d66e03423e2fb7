#pragma once
// A link that another user made, as one planted in a shared folder such as /tmp. POSIX only.

#include <QFile>
#include <QString>

#include <unistd.h>

// The user "nobody" on Debian.
inline constexpr uid_t OTHER_USER = 65534;

// Makes `link` lead to `target`, owned by another user; false when this user cannot give a file
// away (only root can), so a test can skip.
inline bool plant_others_link(const QString& target, const QString& link)
{
    const QByteArray at = QFile::encodeName(link);
    return ::symlink(QFile::encodeName(target).constData(), at.constData()) == 0
        && ::lchown(at.constData(), OTHER_USER, OTHER_USER) == 0;
}
