#include "tools/line_output.h"

#include "review/whole_file.h"

#include <QSaveFile>

#include <iostream>

namespace {
std::string cannot_write(const QSaveFile& file)
{
    return "cannot write " + file.fileName().toStdString() + " (" + file.errorString().toStdString() + ")";
}
}

LineOutput::LineOutput(std::optional<QString> file_name) : file_name_(std::move(file_name)) {}

std::string LineOutput::check_file() const
{
    if (!file_name_)
        return {};
    if (const QString planted = planted_link_problem(*file_name_); !planted.isEmpty())
        return "cannot write " + planted.toStdString();
    // Opening makes the temporary file beside the target; not committing it removes it again.
    QSaveFile file(*file_name_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return cannot_write(file);
    file.cancelWriting();
    return {};
}

void LineOutput::write(const std::string& line)
{
    if (!file_name_) {
        std::cout << line << std::endl;
        return;
    }
    file_lines_ += QByteArray::fromStdString(line);
    file_lines_ += '\n';
}

std::string LineOutput::finish()
{
    if (!file_name_)
        return {};
    if (const QString planted = planted_link_problem(*file_name_); !planted.isEmpty())
        return "cannot write " + planted.toStdString();
    QSaveFile file(*file_name_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(file_lines_) != file_lines_.size()
        || !file.commit())
        return cannot_write(file);
    return {};
}
