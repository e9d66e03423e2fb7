#pragma once
// What the link shares with the window and meterctl: one object, made by whoever runs the link and
// handed to it and to its users.
//
// The window and the link never call each other for meter work. The window raises request flags
// here; the link monitor serves them on its next once-a-second tick and hands results back as
// flags and values. Flags and whole numbers are atomics: a producer stores what a flag announces
// before raising it, a consumer reads those values only after seeing the flag. The rest (model,
// version, returned time, the measurement batch) is reached only through the operations below,
// each of which takes the lock itself; it is never held during port I/O, a message box or a file
// write. A batch published while the last one waits is added after it, and the window takes it
// and lowers data_available_flag in one step (`take_batch`), so no measurement is put over one
// that has not been taken.

#include "link/data_point.h"
#include "link/meter_time.h"

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

// A batch holds at most this many measurements, in slots 1 and up; slot 0 is never used.
inline constexpr std::size_t TABLE_SLOTS = 1000;
inline constexpr std::size_t MAX_BATCH = TABLE_SLOTS - 1;

// The meter's model and firmware version as its last model reply gave them; empty when unknown.
struct MeterIdentity {
    QString model;
    QString version;
};

// The link's answer to a clock read or set.
struct ClockAnswer {
    bool not_responding = false;
    // The meter's time from its reply; unset when the reply held no real date.
    std::optional<DateTime> time;
};

// How the last firmware upgrade went, as its follower reads it.
struct UpgradeReport {
    int progress = 0;
    bool stopped = false;
    int unacknowledged_blocks = 0;
    int unacknowledged_commands = 0;
};

class LinkState {
public:
    LinkState() = default;
    LinkState(const LinkState&) = delete;
    LinkState& operator=(const LinkState&) = delete;

    // ---- Request flags: raised by the window, served and (all but streaming) lowered by the tick.
    std::atomic<bool> acquire_single_data_points_flag{false};
    std::atomic<bool> acquire_bulk_data_flag{false};
    std::atomic<bool> request_clock_reset_flag{false};
    std::atomic<bool> request_clock_read_flag{false};
    std::atomic<bool> request_firmware_update_flag{false};
    std::atomic<bool> exit{false};

    // ---- Results.
    std::atomic<bool> data_available_flag{false};
    // Raised by the download when the meter answered but no record was good, so the window can
    // end its wait; lowered by the window.
    std::atomic<bool> no_good_records_flag{false};
    std::atomic<int> num_records{0};
    // Whole records that the running "Acquire All Data" has read so far; 0 when one starts.
    std::atomic<int> bulk_records_received{0};
    std::atomic<bool> clock_read{false};
    std::atomic<bool> clock_reset{false};
    std::atomic<bool> kld540c_not_responding{false};
    std::atomic<int> firmware_update_progress{0};
    // Raised by the upgrade worker when an upgrade ended before it completed, once the operator
    // has been told why; lowered by whoever follows the upgrade (the window's check, meterctl).
    std::atomic<bool> firmware_update_stopped{false};
    // Exchanges of the last upgrade that the meter did not acknowledge, image blocks and the
    // other bootloader commands apart; written before the progress reaches 99.
    std::atomic<int> firmware_update_unacknowledged_blocks{0};
    std::atomic<int> firmware_update_unacknowledged_commands{0};

    // ---- Status.
    std::atomic<bool> connection{false};
    std::atomic<bool> kld540c_mismatch{true};
    std::atomic<bool> kld540c_connected{false};
    // The meter answered from its bootloader, where an upgrade that did not finish left it: only
    // the firmware upgrade can help it, and the link serves no other request.
    std::atomic<bool> meter_in_bootloader{false};

    // ---- Requests. Each lowers what answers it before raising it, so an answer to an earlier
    // request is never taken for this one's.
    void request_bulk_download();
    void request_clock_read();
    void request_clock_reset();
    // Also puts the upgrade's progress, stop and counts back to 0.
    void request_firmware_update();

    // ---- Meter identity.
    MeterIdentity identity() const;
    QString model() const;
    void set_model(const QString& model);
    void set_version(const QString& version);
    void clear_identity();
    // Ports of other devices on the meter's kind of adapter that the link leaves alone, by name.
    QStringList other_devices() const;
    void set_other_devices(const QStringList& ports);

    // ---- Meter clock: the time of the last clock reply; unset when it was no real date.
    std::optional<DateTime> returned_time() const;
    void set_returned_time(std::optional<DateTime> time);
    // The answer once the link has served the request, taken once (the result flag is lowered);
    // unset while the request waits.
    std::optional<ClockAnswer> take_clock_read_answer();
    std::optional<ClockAnswer> take_clock_reset_answer();

    // ---- Firmware upgrade.
    UpgradeReport upgrade_report() const;

    // ---- The exchange on the line. The link holds it from a request to its reply; a process that
    // must end takes it for good, so that it ends between two exchanges and leaves the meter
    // neither half a request nor a reply on its way.
    std::unique_lock<std::mutex> exchange_on_the_line() { return std::unique_lock(exchange_); }
    // Owns the lock unless the exchange on the line did not end within `bound`; while it is kept,
    // no exchange begins.
    std::unique_lock<std::mutex> hold_exchanges(std::chrono::milliseconds bound);

    // ---- Measurement batch.
    // The waiting batch, slots 1..num_records in the meter's order, with data_available_flag
    // lowered; empty when none waits.
    std::vector<Measurement> take_batch();
    // Adds the measurements after the batch still waiting, or starts a new batch when none waits,
    // and raises data_available_flag; what does not fit is held back.
    void publish_batch(const std::vector<Measurement>& batch);
    // Moves held-back measurements in as far as the batch has room.
    void publish_held_back();
    // False while measurements are held back or the waiting batch is full: a streamed record read
    // now would have nowhere to go.
    bool batch_has_room() const;

private:
    std::optional<ClockAnswer> take_clock_answer(std::atomic<bool>& answered);
    // The caller holds the lock and shows it by the guard.
    void move_in_held_back(const std::lock_guard<std::mutex>& held_lock);

    mutable std::mutex lock_;
    std::mutex exchange_;
    QString model_;
    QString version_;
    QStringList other_devices_;
    std::optional<DateTime> returned_time_;
    std::array<DateTime, TABLE_SLOTS> date_time_list_{};
    std::array<double, TABLE_SLOTS> resistance_list_{};
    std::array<int, TABLE_SLOTS> period_list_{};
    std::array<std::uint8_t, TABLE_SLOTS> voltage_list_{};  // codes into `voltages`
    // Measurements that did not fit into the waiting batch, oldest first.
    std::deque<Measurement> held_back_;
};
