#include "link/uploadData.h"

#include "link/link_state_members.h"

void Connect::reset_link_state()
{
    std::lock_guard lock(link_state_lock);
    std::apply([](const auto&... row) { (store_member(*row.member, row.start), ...); }, LINK_STATE_MEMBERS);
}

std::vector<Measurement> Connect::copy_batch()
{
    std::lock_guard lock(link_state_lock);
    std::vector<Measurement> batch;
    const int n = num_records;
    batch.reserve(static_cast<std::size_t>(n));
    for (int slot = 1; slot <= n; ++slot)
        batch.push_back({date_time_list[slot], resistance_list[slot], period_list[slot], voltage_list[slot]});
    return batch;
}

void Connect::publish_batch(const std::vector<Measurement>& batch)
{
    std::lock_guard lock(link_state_lock);
    for (std::size_t k = 0; k < batch.size(); ++k) {
        const std::size_t slot = k + 1;
        date_time_list[slot] = batch[k].date_time;
        resistance_list[slot] = batch[k].resistance;
        period_list[slot] = batch[k].period;
        voltage_list[slot] = batch[k].voltage_code;
    }
    num_records = static_cast<int>(batch.size());
}
