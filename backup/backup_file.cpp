#include "backup/backup_file.h"

#include "backup/backup_lines.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

#ifdef Q_OS_WIN
const QString BACKUP_FOLDER = QStringLiteral("c:/Tesmar/KLD-540C");
constexpr char LINE_END[] = "\r\n";
#else
const QString BACKUP_FOLDER_UNDER_HOME = QStringLiteral("Tesmar/KLD-540C");
constexpr char LINE_END[] = "\n";
#endif
const QString DATE_FORMAT = QStringLiteral("yyyy-MM-dd");
// Written for a character the system's code page has no form for, as Windows itself does.
constexpr char NO_FORM = '?';

bool is_ascii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// One character (or surrogate pair) in the system's code page, or nothing. A round trip catches
// the characters an encoder silently replaces.
std::optional<QByteArray> encode_exactly(const QString& text)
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

// The text in the system's 8-bit code page (UTF-8 off Windows), each character that has no form
// there written as '?': a description typed with an "Ω" must not keep the measurements under it
// from the file.
QByteArray encode(const QString& text)
{
    // Plain ASCII, as every measurement line is, reads the same in every code page.
    if (is_ascii(text))
        return text.toLatin1();
    if (const std::optional<QByteArray> whole = encode_exactly(text))
        return *whole;
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length
            = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const std::optional<QByteArray> one = encode_exactly(text.mid(i, length));
        bytes += one ? *one : QByteArray(1, NO_FORM);
        i += length - 1;
    }
    return bytes;
}

bool open_for_appending(QFile& file)
{
    // Unbuffered, so a failing write shows in write() itself.
    return file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
}

bool ends_in_cut_line(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0 || !file.seek(file.size() - 1))
        return false;
    return file.read(1) != "\n";
}

// The lines' bytes one after the other, and where each line ends among them.
struct EncodedLines {
    QByteArray bytes;
    std::vector<qint64> ends;
};

EncodedLines encode_lines(const QByteArray& lead, const std::deque<QString>& lines)
{
    EncodedLines encoded{lead, {}};
    encoded.ends.reserve(lines.size());
    for (const QString& line : lines) {
        encoded.bytes += encode(line) + LINE_END;
        encoded.ends.push_back(encoded.bytes.size());
    }
    return encoded;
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

BackupFile::BackupFile(const QString& folder, QDate start_date)
    : folder_(folder)
    , name_(backup_file_path(folder, start_date))
{
    write_held();
    needs_line_end_ = ends_in_cut_line(name_);
}

BackupChange BackupFile::append(const QStringList& lines)
{
    hold(lines);
    return write_held();
}

BackupChange BackupFile::retry() { return paused() || !held_.empty() ? write_held() : BackupChange{}; }

void BackupFile::hold(const QStringList& lines)
{
    held_.insert(held_.end(), lines.begin(), lines.end());
    if (paused())
        held_in_pause_ += lines.size();
    while (held_lines() > MAX_HELD_LINES) {
        held_.pop_front();
        ++dropped_;
    }
}

// Appends the held lines to the open file; returns how many went whole. The lines are encoded only
// once the file is open: while it stays locked, up to MAX_HELD_LINES wait twice a second.
qsizetype BackupFile::append_held(QFile& file)
{
    const EncodedLines encoded = encode_lines(needs_line_end_ ? QByteArray(LINE_END) : QByteArray(), held_);
    const qint64 start = file.size();
    const qint64 written = std::max<qint64>(file.write(encoded.bytes), 0);
    qsizetype lines_written = held_lines();
    if (written == encoded.bytes.size()) {
        paused_reason_.clear();
    } else {
        paused_reason_ = file.errorString();
        lines_written = std::upper_bound(encoded.ends.begin(), encoded.ends.end(), written) - encoded.ends.begin();
        file.resize(start + (lines_written == 0 ? 0 : encoded.ends[static_cast<std::size_t>(lines_written) - 1]));
    }
    if (lines_written > 0 || written == encoded.bytes.size())
        needs_line_end_ = false;
    return lines_written;
}

// Writes every held line it can; the whole lines written leave the hold. With nothing held this
// still opens the file, as the first opening at start does.
BackupChange BackupFile::write_held()
{
    const bool was_paused = paused();
    QFile file(name_);
    qsizetype lines_written = 0;
    if (!QDir().mkpath(folder_)) {
        paused_reason_ = QStringLiteral("The folder cannot be made");
    } else if (!open_for_appending(file)) {
        paused_reason_ = file.errorString();
    } else {
        lines_written = append_held(file);
    }
    held_.erase(held_.begin(), held_.begin() + lines_written);

    if (paused() == was_paused)
        return {};
    if (paused()) {
        held_in_pause_ = held_lines();
        return {BackupChange::paused};
    }
    const BackupChange resumed{BackupChange::resumed, held_in_pause_ - static_cast<qsizetype>(dropped_), dropped_};
    held_in_pause_ = 0;
    dropped_ = 0;
    return resumed;
}

QStringList header_block(const QString& description, const QString& recorded_on)
{
    return {description, QString::fromUtf8(RECORDED_ON.data(), RECORDED_ON.size()) + recorded_on, QString()};
}
