#pragma once
// Where meterctl's measurement lines go: standard output as they come, or a file that is replaced
// only once the lines are complete, so that a download that fails or is stopped leaves the
// earlier file as it was.

#include <QString>

#include <optional>
#include <string>

class LineOutput {
public:
    // Without a file name the lines go to standard output.
    explicit LineOutput(std::optional<QString> file_name);

    // Whether the file could be replaced: empty when so, else what is wrong. Checked before the
    // meter is asked, so a bad name costs no download; nothing is left behind by the check.
    std::string check_file() const;
    void write(const std::string& line);
    // Replaces the file with the lines written, in one step. Empty when that worked, else what failed.
    std::string finish();

private:
    std::optional<QString> file_name_;
    QByteArray file_lines_;
};
