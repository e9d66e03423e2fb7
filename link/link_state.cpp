#include "link/link_state.h"

#include <algorithm>
#include <thread>

void LinkState::request_bulk_download()
{
    kld540c_not_responding = false;
    acquire_bulk_data_flag = true;
}

void LinkState::request_clock_read()
{
    clock_read = false;
    kld540c_not_responding = false;
    request_clock_read_flag = true;
}

void LinkState::request_clock_reset()
{
    clock_reset = false;
    kld540c_not_responding = false;
    request_clock_reset_flag = true;
}

// What the worker reports is only read once it has run, so it starts from nothing.
void LinkState::request_firmware_update()
{
    firmware_update_stopped = false;
    firmware_update_unacknowledged_blocks = 0;
    firmware_update_unacknowledged_commands = 0;
    firmware_update_progress = 0;
    request_firmware_update_flag = true;
}

// Polled rather than a std::timed_mutex, whose timed lock the thread sanitizer does not see.
std::unique_lock<std::mutex> LinkState::hold_exchanges(std::chrono::milliseconds bound)
{
    constexpr std::chrono::milliseconds POLL{5};
    const auto give_up = std::chrono::steady_clock::now() + bound;
    std::unique_lock held(exchange_, std::try_to_lock);
    while (!held.owns_lock() && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(POLL);
        held.try_lock();
    }
    return held;
}

MeterIdentity LinkState::identity() const
{
    std::lock_guard lock(lock_);
    return {model_, version_};
}

QString LinkState::model() const
{
    std::lock_guard lock(lock_);
    return model_;
}

void LinkState::set_model(const QString& model)
{
    std::lock_guard lock(lock_);
    model_ = model;
}

void LinkState::set_version(const QString& version)
{
    std::lock_guard lock(lock_);
    version_ = version;
}

void LinkState::clear_identity()
{
    std::lock_guard lock(lock_);
    model_.clear();
    version_.clear();
}

QStringList LinkState::other_devices() const
{
    std::lock_guard lock(lock_);
    return other_devices_;
}

void LinkState::set_other_devices(const QStringList& ports)
{
    std::lock_guard lock(lock_);
    other_devices_ = ports;
}

std::optional<DateTime> LinkState::returned_time() const
{
    std::lock_guard lock(lock_);
    return returned_time_;
}

void LinkState::set_returned_time(std::optional<DateTime> time)
{
    std::lock_guard lock(lock_);
    returned_time_ = time;
}

std::optional<ClockAnswer> LinkState::take_clock_read_answer() { return take_clock_answer(clock_read); }

std::optional<ClockAnswer> LinkState::take_clock_reset_answer() { return take_clock_answer(clock_reset); }

std::optional<ClockAnswer> LinkState::take_clock_answer(std::atomic<bool>& answered)
{
    if (!answered.exchange(false))
        return std::nullopt;
    return ClockAnswer{kld540c_not_responding.load(), returned_time()};
}

UpgradeReport LinkState::upgrade_report() const
{
    return {firmware_update_progress.load(), firmware_update_stopped.load(),
        firmware_update_unacknowledged_blocks.load(), firmware_update_unacknowledged_commands.load()};
}

std::vector<Measurement> LinkState::take_batch()
{
    std::lock_guard lock(lock_);
    std::vector<Measurement> batch;
    if (!data_available_flag)
        return batch;
    const int n = num_records;
    batch.reserve(static_cast<std::size_t>(n));
    for (int slot = 1; slot <= n; ++slot)
        batch.push_back({date_time_list_[slot], resistance_list_[slot], period_list_[slot], voltage_list_[slot]});
    data_available_flag = false;
    return batch;
}

void LinkState::publish_batch(const std::vector<Measurement>& batch)
{
    std::lock_guard lock(lock_);
    held_back_.insert(held_back_.end(), batch.begin(), batch.end());
    move_in_held_back(lock);
}

void LinkState::publish_held_back()
{
    std::lock_guard lock(lock_);
    // With nothing held back there is nothing to start anew: the count of the last batch stays.
    if (!held_back_.empty())
        move_in_held_back(lock);
}

// Whether to add or to start anew is decided under the same holding of the lock in which the
// window takes a batch, so a batch is never taken half-extended nor extended once taken.
void LinkState::move_in_held_back(const std::lock_guard<std::mutex>&)
{
    std::size_t slot = data_available_flag ? static_cast<std::size_t>(num_records.load()) : 0;
    const std::size_t moved = std::min(MAX_BATCH - slot, held_back_.size());
    for (std::size_t k = 0; k < moved; ++k) {
        ++slot;
        date_time_list_[slot] = held_back_[k].date_time;
        resistance_list_[slot] = held_back_[k].resistance;
        period_list_[slot] = held_back_[k].period;
        voltage_list_[slot] = held_back_[k].voltage_code;
    }
    held_back_.erase(held_back_.begin(), held_back_.begin() + static_cast<std::ptrdiff_t>(moved));
    num_records = static_cast<int>(slot);
    if (slot > 0)
        data_available_flag = true;
}

bool LinkState::batch_has_room() const
{
    std::lock_guard lock(lock_);
    return held_back_.empty() && !(data_available_flag && static_cast<std::size_t>(num_records) >= MAX_BATCH);
}
