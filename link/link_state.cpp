#include "uploadData.h"

void Connect::reset_link_state()
{
    for (auto* flag : {&acquire_single_data_points_flag, &acquire_bulk_data_flag, &request_clock_reset_flag,
             &request_clock_read_flag, &request_firmware_update_flag, &exit, &data_available_flag,
             &no_good_records_flag, &clock_read, &clock_reset, &kld540c_not_responding, &connection,
             &kld540c_connected})
        flag->store(false);
    kld540c_mismatch = true;
    firmware_update_progress = 0;
    std::lock_guard lock(link_state_lock);
    num_records = 0;
    date_time_list.fill({});
    resistance_list.fill(0);
    period_list.fill(0);
    voltage_list.fill(0);
    returned_time.reset();
    model.clear();
    version.clear();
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
