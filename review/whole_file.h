#pragma once
// A file written whole or not at all. Qt's PDF, SVG and image writers do not all check that their
// device took every byte they gave it, so on a full disk a report could come out cut and still be
// put in place as if whole. They write into memory instead, and this puts the bytes on the disk:
// into a temporary file beside the target, which replaces it only when every byte was written.

#include <QByteArray>
#include <QString>

// Empty when written; otherwise "PATH could not be written: REASON", and the target is as it was.
QString save_whole_file(const QString& path, const QByteArray& bytes);

// Why nothing may be written at `path`, or empty: a link there that another user made (in a shared
// folder such as /tmp) would lead the write into a file of their choosing.
QString planted_link_problem(const QString& path);
