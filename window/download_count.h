#pragma once
// While "Acquire All Data" runs, the count line says how far the download has come: a download of
// a full memory takes half a minute, too long for the busy pointer alone.

#include <QString>

#include <optional>

class DownloadCount {
public:
    // "Acquire All Data" was pressed while the link's count of records read stood at
    // `received_so_far`: the last download's, until the link starts the new one.
    void start(int received_so_far);
    // What the count line says now, or nothing when it stays as it is: the download's count while
    // `downloading`, then the table's `datapoints` again.
    std::optional<QString> count_line(bool downloading, int received_so_far, int datapoints);

private:
    int received_at_start_ = 0;
    bool moved_ = false;
    bool showing_ = false;
};
