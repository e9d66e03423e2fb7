#include "backup_file.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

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

// The text in the system's 8-bit code page (UTF-8 off Windows); nothing when a character has no
// form there. A round trip catches the characters an encoder silently replaces.
std::optional<QByteArray> encode(const QString& text)
{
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
    return file.open(QIODevice::WriteOnly | QIODevice::Append);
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

bool BackupFile::append(const QStringList& lines)
{
    if (!exists_)
        return false;
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1String(LINE_END);
    const std::optional<QByteArray> bytes = encode(text);
    QFile file(name_);
    exists_ = bytes && open_for_appending(file) && file.write(*bytes) == bytes->size() && file.flush();
    return exists_;
}

QStringList header_block(const QString& description, const QString& recorded_on)
{
    return {description, QStringLiteral("Recorded on: ") + recorded_on, QString()};
}
