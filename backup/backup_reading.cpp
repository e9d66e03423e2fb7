#include "backup/backup_reading.h"

#include "backup/backup_lines.h"
#include "link/printable_text.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr qint64 CHUNK_BYTES = 256 * 1024;
// The shortest measurement line with its line end: "2026-12-01 10:15:00,1.23E+05,0,0,\n".
constexpr qint64 SHORTEST_MEASUREMENT_LINE = 34;

// Room for as many measurements as the files could hold, taken at once: a list that grows by
// copying itself holds twice its size while it copies. Room left unused is never touched, and
// the system gives untouched room no memory.
void reserve_for(const QStringList& paths, ReviewData& into)
{
    qint64 bytes = 0;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isFile())
            bytes += info.size();
    }
    into.measurements.reserve(into.measurements.size() + static_cast<std::size_t>(bytes / SHORTEST_MEASUREMENT_LINE));
}
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// A description in the file's own encoding: UTF-8 where the program wrote it, the system's code
// page on Windows, and Latin-1, which reads any bytes, for the rest.
QString decode_text(std::string_view bytes)
{
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    for (const auto encoding : {QStringConverter::Utf8, QStringConverter::System}) {
        QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
        const QString text = decoder.decode(view);
        if (!decoder.hasError())
            return text;
    }
    return QString::fromLatin1(view);
}

constexpr LineFault CUT_SHORT{LineFault::Kind::cut_short, {}, 0};
constexpr LineFault OVER_LONG{LineFault::Kind::over_long, {}, 0};

// The reason of a fault, with the bytes of the field in it made fit to show.
QString reason_text(const LineFault& fault) { return printable_text(decode_text(fault_reason(fault))); }

// Tells the lines of one file apart. A line is a header block's description only when a
// "Recorded on: " line follows it, so each line waits for the next before it is judged.
class FileLines {
public:
    FileLines(const QString& file, ReviewData& into)
        : file_(file)
        , into_(into)
        , first_measurement_(into.measurements.size())
    {
    }

    void line(std::string_view text)
    {
        if (++number_ == 1 && text.starts_with(BYTE_ORDER_MARK))
            text.remove_prefix(BYTE_ORDER_MARK.size());
        if (text.ends_with('\r'))
            text.remove_suffix(1);
        if (const auto recorded_on = recorded_on_time(text); recorded_on && has_waiting_) {
            start_block(*recorded_on);
            return;
        }
        judge_waiting();
        waiting_.assign(text);
        waiting_number_ = number_;
        has_waiting_ = true;
    }

    void over_long_line()
    {
        ++number_;
        judge_waiting();
        leave_out(number_, OVER_LONG);
    }

    void end()
    {
        judge_waiting();
        if (skipped_ > 0)
            into_.skipped.push_back({file_, skipped_, std::move(named_)});
    }

private:
    void start_block(std::string_view recorded_on)
    {
        has_waiting_ = false;
        block_ = static_cast<std::int32_t>(into_.blocks.size());
        into_.blocks.push_back({file_, decode_text(waiting_), QString::fromLatin1(recorded_on)});
    }

    // Empty lines stand between blocks and at a file's end; they tell nothing and are passed over.
    void judge_waiting()
    {
        if (!has_waiting_)
            return;
        has_waiting_ = false;
        if (waiting_.empty())
            return;
        const MeasurementLine read = parse_measurement_line(waiting_);
        if (!read.measurement)
            leave_out(waiting_number_, read.fault);
        else if (!in_files_form(read.comma_after_voltage))
            leave_out(waiting_number_, CUT_SHORT);
        else
            into_.measurements.push_back({*read.measurement, block_});
    }

    // Whether a whole measurement line, with or without the comma after its voltage, is one of the
    // file's form, which the first line with the comma makes the program's own.
    bool in_files_form(bool comma_after_voltage)
    {
        if (comma_after_voltage) {
            if (!programs_form_)
                take_as_programs_form();
            return true;
        }
        if (programs_form_)
            return false;
        if (const std::size_t taken = taken_of_file(); taken < first_without_comma_.size())
            first_without_comma_[taken] = waiting_number_;
        return true;
    }

    std::size_t taken_of_file() const { return into_.measurements.size() - first_measurement_; }

    void leave_out(std::int64_t number, const LineFault& fault)
    {
        ++skipped_;
        if (named_.size() < SkippedLines::NAMED)
            named_.push_back({number, reason_text(fault)});
    }

    // Every measurement of the file taken until now had no comma after its voltage, so each was
    // cut short: they join the lines left out, in the order of the file.
    void take_as_programs_form()
    {
        programs_form_ = true;
        const std::size_t taken = taken_of_file();
        into_.measurements.erase(
            into_.measurements.begin() + static_cast<std::ptrdiff_t>(first_measurement_), into_.measurements.end());
        skipped_ += static_cast<std::int64_t>(taken);
        const QString reason = reason_text(CUT_SHORT);
        for (std::size_t i = 0; i < std::min(taken, first_without_comma_.size()); ++i) {
            const std::int64_t number = first_without_comma_[i];
            const auto after = std::find_if(
                named_.begin(), named_.end(), [number](const LeftOutLine& line) { return line.number > number; });
            named_.insert(after, {number, reason});
        }
        if (named_.size() > SkippedLines::NAMED)
            named_.resize(SkippedLines::NAMED);
    }

    QString file_;
    ReviewData& into_;
    std::string waiting_;
    bool has_waiting_ = false;
    std::int64_t number_ = 0;  // of the line last given, from 1
    std::int64_t waiting_number_ = 0;
    std::int32_t block_ = ReviewMeasurement::NO_BLOCK;
    std::int64_t skipped_ = 0;
    std::vector<LeftOutLine> named_;
    // Whether a measurement line with the comma after its voltage has been read. Until one is,
    // the lines without it are taken, and the numbers of the first kept, should they be left out.
    bool programs_form_ = false;
    const std::size_t first_measurement_;  // the index of the file's first in into_.measurements
    std::array<std::int64_t, SkippedLines::NAMED> first_without_comma_{};
};

// Cuts the bytes into lines, keeping no more than MAX_LINE_BYTES of one: a file without line ends
// stops growing there.
class LineCutter {
public:
    explicit LineCutter(FileLines& lines) : lines_(lines) {}

    void feed(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const void* const found = std::memchr(bytes.data(), '\n', bytes.size());
            const std::size_t length
                = found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data()) : bytes.size();
            if (!found) {
                keep(bytes);
                return;
            }
            end_line(bytes.substr(0, length));
            bytes.remove_prefix(length + 1);
        }
    }

    // A last line without a line end counts as a line.
    void end()
    {
        if (over_long_)
            lines_.over_long_line();
        else if (!kept_.empty())
            lines_.line(kept_);
        lines_.end();
    }

private:
    // Holds the start of a line that goes on in the next chunk.
    void keep(std::string_view piece)
    {
        if (over_long_)
            return;
        if (kept_.size() + piece.size() > MAX_LINE_BYTES) {
            over_long_ = true;
            kept_.clear();
            return;
        }
        kept_.append(piece);
    }

    void end_line(std::string_view last_piece)
    {
        if (kept_.size() + last_piece.size() > MAX_LINE_BYTES)
            over_long_ = true;
        if (over_long_)
            lines_.over_long_line();
        else if (kept_.empty())
            lines_.line(last_piece);
        else {
            kept_.append(last_piece);
            lines_.line(kept_);
        }
        kept_.clear();
        over_long_ = false;
    }

    FileLines& lines_;
    std::string kept_;
    bool over_long_ = false;
};

}

void read_backup(QIODevice& device, const QString& file, ReviewData& into, const StopReading* stop)
{
    FileLines lines(file, into);
    LineCutter cutter(lines);
    std::string chunk(CHUNK_BYTES, '\0');
    for (;;) {
        // A line cut by the stop is no line of the file's: it is dropped, not counted as left out.
        if (stop && stop->load()) {
            into.stopped = true;
            return;
        }
        const qint64 got = device.read(chunk.data(), CHUNK_BYTES);
        if (got < 0) {
            into.unreadable.push_back({file, device.errorString()});
            break;
        }
        if (got == 0)
            break;
        cutter.feed(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
    }
    cutter.end();
}

void read_backup_files(const QStringList& paths, ReviewData& into, const StopReading* stop)
{
    reserve_for(paths, into);
    for (const QString& path : paths) {
        if (stop && stop->load())
            into.stopped = true;
        if (into.stopped)
            break;
        const QFileInfo info(path);
        const QString name = info.fileName();
        // A pipe would hold the open for ever and a device such as /dev/zero never end.
        if (!info.isFile()) {
            into.unreadable.push_back(
                {name, info.exists() ? QStringLiteral("it is not a file") : QStringLiteral("it does not exist")});
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            into.unreadable.push_back({name, file.errorString()});
            continue;
        }
        read_backup(file, name, into, stop);
    }
}

QStringList reading_report(const ReviewData& data)
{
    QStringList lines;
    if (data.stopped)
        lines << QStringLiteral("The reading was stopped: what was read until then is shown");
    for (const UnreadableFile& file : data.unreadable)
        lines << QStringLiteral("%1 could not be read: %2").arg(file.file, file.reason);
    for (const SkippedLines& skipped : data.skipped) {
        lines << (skipped.count == 1
                ? QStringLiteral("1 line of %1 is not a measurement and was left out").arg(skipped.file)
                : QStringLiteral("%1 lines of %2 are not measurements and were left out")
                      .arg(skipped.count)
                      .arg(skipped.file));
        for (const LeftOutLine& line : skipped.first)
            lines << QStringLiteral("  line %1: %2").arg(QString::number(line.number), line.reason);
    }
    return lines;
}
