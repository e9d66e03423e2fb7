#include "window/review_data_append.h"

#include <iterator>

namespace {
template <typename T>
void move_to_end(std::vector<T>& into, std::vector<T>& from)
{
    into.insert(into.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}
}

void append_review_data(ReviewData& into, ReviewData more)
{
    const auto block_offset = static_cast<std::int32_t>(into.blocks.size());
    for (ReviewMeasurement& row : more.measurements)
        if (row.block != ReviewMeasurement::NO_BLOCK)
            row.block += block_offset;
    move_to_end(into.blocks, more.blocks);
    move_to_end(into.measurements, more.measurements);
    move_to_end(into.skipped, more.skipped);
    move_to_end(into.unreadable, more.unreadable);
}
