#include "window/backup_file.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <optional>

namespace {

#ifdef Q_OS_WIN
const QString BACKUP_FOLDER = QStringLiteral("c:/Tesmar/KLD-540C");
constexpr char LINE_END[] = "\r\n";
#else
const QString BACKUP_FOLDER_UNDER_HOME = QStringLiteral("Tesmar/KLD-540C");
constexpr char LINE_END[] = "\n";
#endif
const QString DATE_FORMAT = QStringLiteral("yyyy-MM-dd");

bool is_ascii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The text in the system's 8-bit code page (UTF-8 off Windows); nothing when a character has no
// form there. A round trip catches the characters an encoder silently replaces.
std::optional<QByteArray> encode(const QString& text)
{
    // Plain ASCII, as every measurement line is, reads the same in every code page.
    if (is_ascii(text))
        return text.toLatin1();
    QStringEncoder encoder(QStringConverter::System);
    const QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    QStringDecoder decoder(QStringConverter::System);
    const QString back = decoder.decode(bytes);
    if (decoder.hasError() || back != text)
        return std::nullopt;
    return bytes;
}

bool open_for_appending(QFile& file)
{
    // Unbuffered, so a failing write shows in write() itself.
    return file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
}

// How much of a write that stopped after `written` bytes may stay: nothing, or up to the last line
// end written (both line ends finish with '\n').
qint64 whole_part(const QByteArray& bytes, qint64 written, bool keep_whole_lines)
{
    if (!keep_whole_lines || written <= 0)
        return 0;
    return bytes.lastIndexOf('\n', written - 1) + 1;
}

// Writes the bytes at the end of the file. When the write stops part-way, cuts the file back to
// the start of the write, or to its last whole line, and returns false.
bool append_or_cut_back(QFile& file, const QByteArray& bytes, bool keep_whole_lines)
{
    const qint64 start = file.size();
    if (file.write(bytes) == bytes.size())
        return true;
    const qint64 written = file.size() - start;
    file.resize(start + whole_part(bytes, written, keep_whole_lines));
    return false;
}

}

QString default_backup_folder()
{
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(BACKUP_FOLDER);
#else
    return QDir::home().filePath(BACKUP_FOLDER_UNDER_HOME);
#endif
}

QString backup_file_path(const QString& folder, QDate start_date)
{
    return QDir::toNativeSeparators(
        QDir(folder).filePath(QStringLiteral("Backup ") + start_date.toString(DATE_FORMAT) + QStringLiteral(".csv")));
}

BackupFile::BackupFile(const QString& folder, QDate start_date) : name_(backup_file_path(folder, start_date))
{
    QFile file(name_);
    exists_ = QDir().mkpath(folder) && open_for_appending(file);
}

bool BackupFile::append(const QStringList& lines) { return write(lines, PartialWrite::take_back_all); }

bool BackupFile::append_lines(const QStringList& lines) { return write(lines, PartialWrite::keep_whole_lines); }

bool BackupFile::write(const QStringList& lines, PartialWrite partial)
{
    if (!exists_)
        return false;
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1String(LINE_END);
    const std::optional<QByteArray> bytes = encode(text);
    QFile file(name_);
    exists_ = bytes && open_for_appending(file)
        && append_or_cut_back(file, *bytes, partial == PartialWrite::keep_whole_lines);
    return exists_;
}

QStringList header_block(const QString& description, const QString& recorded_on)
{
    return {description, QStringLiteral("Recorded on: ") + recorded_on, QString()};
}
