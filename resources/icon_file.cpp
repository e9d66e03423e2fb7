#include "resources/icon_file.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

// Plain text, not a QString: the program's icon file is made during static initialisation.
constexpr QLatin1String NAME_TEMPLATE("XXXXXX.ico");

void report(const QString& message) { std::fprintf(stderr, "%s\n", qPrintable(message)); }

}  // namespace

// QDir::tempPath() is empty when the folder named by TMPDIR or TEMP does not exist; the file would
// then land in the working folder.
IconFile::IconFile()
{
    const QString folder = QDir::tempPath();
    if (folder.isEmpty()) {
        report(QStringLiteral("Cannot create the icon file: the system's temporary folder does not exist; the "
                              "window will have no icon. Check the TMPDIR or TEMP setting."));
        return;
    }
    file.setFileTemplate(QDir(folder).filePath(NAME_TEMPLATE));
    file.setAutoRemove(false);
    if (!file.open()) {
        report(QStringLiteral("Cannot create the icon file in the temporary folder %1 (%2); the window will have "
                              "no icon. Check that the temporary folder exists and is writable.")
                   .arg(QDir::toNativeSeparators(folder), file.errorString()));
        return;
    }
    created_path = file.fileName();
}

QString IconFile::path() const { return created_path; }

void IconFile::write_and_close(const QByteArray& bytes)
{
    if (!file.isOpen()) {
        return;
    }
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    if (!written) {
        report(QStringLiteral("Cannot write the icon file %1 (%2); the window will have no icon. Check that the "
                              "temporary folder has free space.")
                   .arg(QDir::toNativeSeparators(created_path), file.errorString()));
    }
    file.close();
}

// Through the temporary file itself: on Windows it holds the file open until it goes, even when
// closed, and Windows deletes no file that is open.
bool IconFile::remove() { return !created_path.isEmpty() && file.remove(); }
