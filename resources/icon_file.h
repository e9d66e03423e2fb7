#pragma once
// The temporary ".ico" file from which the window takes its icon.

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>

// A file in the system's temporary folder under a name the system chooses, ending in ".ico", created
// empty and open. Closing it does not delete it; only remove() does. When the file cannot be created
// or written, a message goes to stderr and the program carries on without an icon: path() is then empty.
class IconFile {
public:
    IconFile();

    QString path() const;
    void write_and_close(const QByteArray& bytes);
    bool remove();

private:
    QTemporaryFile file;
    QString created_path;
};

// The icon file of this process. Any executable that calls this gets the file made during static
// initialisation, before main() and any window; the file stays until remove(), so a test program
// that links it should remove it when done.
IconFile& program_icon_file();
