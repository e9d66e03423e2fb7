#include "link/uploadData.h"

#include "link/link_state_members.h"

#include <algorithm>

void Connect::reset_link_state()
{
    std::lock_guard lock(link_state_lock);
    std::apply([](const auto&... row) { (store_member(*row.member, row.start), ...); }, LINK_STATE_MEMBERS);
}

std::vector<Measurement> Connect::take_batch()
{
    std::lock_guard lock(link_state_lock);
    std::vector<Measurement> batch;
    if (!data_available_flag)
        return batch;
    const int n = num_records;
    batch.reserve(static_cast<std::size_t>(n));
    for (int slot = 1; slot <= n; ++slot)
        batch.push_back({date_time_list[slot], resistance_list[slot], period_list[slot], voltage_list[slot]});
    data_available_flag = false;
    return batch;
}

void Connect::publish_batch(const std::vector<Measurement>& batch)
{
    std::lock_guard lock(link_state_lock);
    held_back_.insert(held_back_.end(), batch.begin(), batch.end());
    move_in_held_back(lock);
}

void Connect::publish_held_back()
{
    std::lock_guard lock(link_state_lock);
    // With nothing held back there is nothing to start anew: the count of the last batch stays.
    if (!held_back_.empty())
        move_in_held_back(lock);
}

// Whether to add or to start anew is decided under the same holding of the lock in which the
// window takes a batch, so a batch is never taken half-extended nor extended once taken.
void Connect::move_in_held_back(const std::lock_guard<std::mutex>&)
{
    std::size_t slot = data_available_flag ? static_cast<std::size_t>(num_records.load()) : 0;
    const std::size_t moved = std::min(MAX_BATCH - slot, held_back_.size());
    for (std::size_t k = 0; k < moved; ++k) {
        ++slot;
        date_time_list[slot] = held_back_[k].date_time;
        resistance_list[slot] = held_back_[k].resistance;
        period_list[slot] = held_back_[k].period;
        voltage_list[slot] = held_back_[k].voltage_code;
    }
    held_back_.erase(held_back_.begin(), held_back_.begin() + static_cast<std::ptrdiff_t>(moved));
    num_records = static_cast<int>(slot);
    if (slot > 0)
        data_available_flag = true;
}

bool Connect::batch_has_room()
{
    std::lock_guard lock(link_state_lock);
    return held_back_.empty() && !(data_available_flag && static_cast<std::size_t>(num_records) >= MAX_BATCH);
}
