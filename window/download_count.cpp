#include "window/download_count.h"

#include "window/intake.h"

void DownloadCount::start(int received_so_far)
{
    received_at_start_ = received_so_far;
    moved_ = false;
}

std::optional<QString> DownloadCount::count_line(bool downloading, int received_so_far, int datapoints)
{
    if (!downloading) {
        if (!showing_)
            return std::nullopt;
        showing_ = false;
        return measurement_count_text(datapoints);
    }
    if (received_so_far != received_at_start_)
        moved_ = true;
    showing_ = true;
    return download_count_text(moved_ ? received_so_far : 0);
}
