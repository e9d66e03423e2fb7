#pragma once
// The meter link: `Connect` and its process-wide link state.
//
// The window and the link never call each other for meter work. The window raises request flags
// here; the link monitor serves them on its next once-a-second tick and hands results back as
// flags and values. Flags and whole numbers are atomics: a producer stores what a flag announces
// before raising it, a consumer reads those values only after seeing the flag. The link-state
// lock guards model, version, returned_time, num_records and the measurement tables; it is never
// held during port I/O, a message box or a file write. The measurement batch is handed over
// under the lock alone: a batch published while the last one waits is added after it, and the
// window takes it and lowers data_available_flag in one step (`take_batch`), so no measurement
// is put over one that has not been taken.

#include "link/bytes.h"
#include "link/data_point.h"
#include "link/frames.h"
#include "link/meter_time.h"
#include "link/serial_port.h"
#include "link/silence_bound.h"
#include "upgrade/bootloader_frames.h"

#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class LinkClock;
class Notices;
class QIODevice;
class QThread;
class TickScheduler;
class WorkerThread;

// What the link's protocol operations report.
enum class Outcome { pass, fail };

// The seams the link works through. The program passes the real ones; tests pass emulated ones.
struct LinkDevices {
    LinkDevices(SerialPorts* ports_, LinkClock* clock_, Notices* notices_, TickScheduler* ticks_)
        : ports(ports_)
        , clock(clock_)
        , notices(notices_)
        , ticks(ticks_)
    {
    }

    SerialPorts* ports;
    LinkClock* clock;
    Notices* notices;
    TickScheduler* ticks;
    // Where the firmware images lie; empty for the program's own image folder.
    QString firmware_folder;
    // An image the operator chose, sent instead of the one for the meter's model; empty to
    // choose by model.
    QString firmware_image;
    // Where Linux lists USB serial adapters, each with its latency_timer file; empty for /sys's.
    QString usb_serial_devices;
};

// The meter's USB serial adapter, as it appears in a port's hardware-ID text.
inline constexpr const char* ADAPTER_ID = "VID:PID=0403:6015";
bool is_meter_adapter(const PortInfo& port);

// A batch holds at most this many measurements, in slots 1 and up; slot 0 is never used.
inline constexpr std::size_t TABLE_SLOTS = 1000;
inline constexpr std::size_t MAX_BATCH = TABLE_SLOTS - 1;
// The largest bulk reply worth reading: a record for every slot, and one more record's worth
// for stray bytes.
inline constexpr SilenceBound BULK_REPLY_BOUND = silence_bound_for((TABLE_SLOTS + 1) * SIZE_OF_DATA_POINT);

class Connect {
public:
    // Runs `startup`, so the first tick happens on the calling thread.
    explicit Connect(LinkDevices devices);
    ~Connect();
    Connect(const Connect&) = delete;
    Connect& operator=(const Connect&) = delete;

    // ---- Request flags: raised by the window, served and (all but streaming) lowered by the tick.
    inline static std::atomic<bool> acquire_single_data_points_flag{false};
    inline static std::atomic<bool> acquire_bulk_data_flag{false};
    inline static std::atomic<bool> request_clock_reset_flag{false};
    inline static std::atomic<bool> request_clock_read_flag{false};
    inline static std::atomic<bool> request_firmware_update_flag{false};
    inline static std::atomic<bool> exit{false};

    // ---- Results.
    inline static std::atomic<bool> data_available_flag{false};
    // Raised by `bulk` when the meter answered but no record was good, so the window can end its
    // wait; lowered by the window.
    inline static std::atomic<bool> no_good_records_flag{false};
    inline static std::atomic<int> num_records{0};
    // Whole records that the running "Acquire All Data" has read so far; 0 when one starts.
    inline static std::atomic<int> bulk_records_received{0};
    inline static std::array<DateTime, TABLE_SLOTS> date_time_list{};
    inline static std::array<double, TABLE_SLOTS> resistance_list{};
    inline static std::array<int, TABLE_SLOTS> period_list{};
    inline static std::array<std::uint8_t, TABLE_SLOTS> voltage_list{};  // codes into `voltages`
    inline static std::atomic<bool> clock_read{false};
    inline static std::atomic<bool> clock_reset{false};
    inline static std::optional<DateTime> returned_time;
    inline static std::atomic<bool> kld540c_not_responding{false};
    inline static std::atomic<int> firmware_update_progress{0};
    // Raised by the upgrade worker when an upgrade ended before it completed, once the operator
    // has been told why; lowered by whoever follows the upgrade (the window's check, meterctl).
    inline static std::atomic<bool> firmware_update_stopped{false};
    // Exchanges of the last upgrade that the meter did not acknowledge, image blocks and the
    // other bootloader commands apart; written before the progress reaches 99.
    inline static std::atomic<int> firmware_update_unacknowledged_blocks{0};
    inline static std::atomic<int> firmware_update_unacknowledged_commands{0};

    // ---- Status.
    inline static std::atomic<bool> connection{false};
    inline static std::atomic<bool> kld540c_mismatch{true};
    inline static std::atomic<bool> kld540c_connected{false};
    inline static QString model;
    inline static QString version;
    // The meter answered from its bootloader, where an upgrade that did not finish left it: only
    // the firmware upgrade can help it, and the link serves no other request.
    inline static std::atomic<bool> meter_in_bootloader{false};

    inline static std::mutex link_state_lock;

    // Puts every member above back to its starting value, as link_state_members.h lists them
    // (tests only; the program never resets).
    static void reset_link_state();
    // The waiting batch, slots 1..num_records in the meter's order, with data_available_flag
    // lowered; empty when none waits.
    static std::vector<Measurement> take_batch();

    // ---- Exchanges.
    // Framed exchange: writes the frame, reads `bytes_expected` bytes (none when 0) and returns
    // them when they pass the checksum, start-byte and ID tests.
    std::optional<Bytes> send_and_receive_message(
        ByteView message_to_send, std::size_t bytes_expected, std::uint8_t message_id_expected);
    // Reads byte by byte until 3 s pass without one, or until the bound is reached; then what
    // follows is discarded.
    Bytes read_until_silence(const SilenceBound& bound, std::atomic<int>* records_read = nullptr);

    // ---- Link monitor.
    void startup();
    void monitor_link();
    Outcome request_ack();
    Outcome request_ack_563c();
    Outcome request_model_info();
    void close();

    // ---- Measurements.
    void poll();
    void bulk();

    // ---- Meter clock.
    void request_clock_read();
    void request_clock_reset();

    // ---- Firmware upgrade (upgrade/), on the upgrade worker only.
    Outcome enter_bootloader();
    Outcome erase_application();
    void write_display_data(std::string_view large_digits, std::string_view small_digits);
    void update_scramble_values();
    Outcome exit_bootloader();
    // The next word of an open image, and true when the file gave fewer than eight bytes.
    std::pair<std::uint64_t, bool> read_value(QIODevice& f);
    void write_application_data(const ImageBlock& data_to_write);
    Outcome write_application(const QString& filename);
    // The body of the upgrade worker.
    void upgrade_firmware();

    // Whether the upgrade worker started by a tick is still running.
    bool upgrade_worker_running() const { return upgrade_worker_running_.load(); }
    // Waits until the upgrade worker, if one was started, has ended.
    void wait_for_upgrade_worker();

    // Why the last connection attempt found no usable meter, in words for the operator: a port
    // error, a corrupted handshake reply, a device that answered neither handshake or nothing at
    // all, no reply to the model request. Empty when a meter answered both. The link acts on its
    // flags; this is for a tool that must name the cause. Written by the tick: read it on the
    // thread that ran the tick, once the tick has ended.
    const std::string& attempt_problem() const { return attempt_problem_; }

private:
    // The open port; throws SerialError when there is none.
    SerialPort& port();
    void connection_attempt(const PortInfo& port);
    void serve_requests();
    void start_upgrade_worker();
    void run_upgrade_worker(QThread* port_home);
    // Tells the operator why the upgrade ended early and raises firmware_update_stopped.
    void end_upgrade_early(const QString& title, const QString& text);
    // The image for the meter's model; none, after telling the operator, when there is none.
    std::optional<QString> chosen_image_path();
    void report_transfer_progress(std::size_t bytes_sent, qint64 image_size);
    // A bootloader exchange: true when the meter acknowledged it.
    bool exchange_acknowledged(ByteView frame);
    // A bootloader command whose missing acknowledgement is counted.
    void exchange_bootloader_command(ByteView frame);
    void close_port_quietly();
    void hand_port_to(QThread* thread);
    void report_not_responding();
    // Adds the measurements after the batch still waiting, or starts a new batch when none
    // waits, and raises data_available_flag; what does not fit is held back.
    void publish_batch(const std::vector<Measurement>& batch);
    // Moves held-back measurements in as far as the batch has room.
    void publish_held_back();
    // The caller holds the link-state lock and shows it by the guard.
    void move_in_held_back(const std::lock_guard<std::mutex>& held_lock);
    // False while measurements are held back or the waiting batch is full: a streamed record
    // read now would have nowhere to go, so it is left in the port.
    bool batch_has_room();
    // Checks and publishes one streamed record; false when its checksum does not match, which
    // may mean the bytes are out of step.
    bool take_streamed_record(ByteView record);
    // Reads a clock reply and reports a bad one; false when no whole reply came.
    bool take_clock_reply(const char* corrupted_text);
    // A meter keeps sending its measurements while "Auto Connect" is unticked, since nothing tells
    // it to stop; they may wait in the port or come ahead of a reply. Before each request the
    // line is cleared: whole streamed records among what waits are kept, the rest thrown away.
    void clear_line();
    // Reads a reply of `size` bytes; streamed records that come ahead of it are taken out.
    Bytes read_reply(std::size_t size);
    // Streamed records ahead of a download's records are taken out and the rest returned.
    Bytes take_out_leading_streamed_records(const Bytes& collected);
    // The clock reply's end is found by what follows it rather than by 3 s of silence, which a
    // meter that streams faster may never leave: nothing within the inter-byte time-out, or a
    // streamed record, which is taken out. Other bytes make the reply too long; they are read
    // until silence as part of it.
    Bytes read_clock_reply();
    // Streamed measurements taken out of the line are published while "Auto Connect" is ticked
    // and dropped otherwise: the meter keeps them, and the next download brings them.
    void hand_over_streamed(const std::vector<Measurement>& streamed);
    // A failed reply may have been a stray byte or a meter switched off and on: the next tick asks
    // for the model again, so the status does not stay at "Not Connected" while the meter answers.
    void confirm_identity();
    void refuse_requests_in_bootloader();
    Bytes read_handshake_reply(ByteView request);
    void trace_handshake(ByteView reply);
    void show_error(const char* text);
    void note_attempt_problem(const std::string& problem);

    LinkDevices devices_;
    std::unique_ptr<SerialPort> ser;
    QString ser_name;
    // Raised once the start-streaming request of the current streaming period has been sent;
    // every new connection starts a new period.
    bool acquire_single_data_points_req_flag = false;
    // Measurements that did not fit into the waiting batch, oldest first; under the link-state lock.
    std::deque<Measurement> held_back_;
    // Raised when `poll` left records in the port because the batch had no room; lowered once
    // they have been read.
    bool streamed_records_queued_ = false;
    std::atomic<bool> upgrade_worker_running_{false};
    std::unique_ptr<WorkerThread> upgrade_worker_;
    // The running value every image word is XORed with, and its step per word.
    std::uint64_t scrambleXor = 0;
    std::uint64_t scrambleIncrement = 0;
    // Counted for the upgrade under way; published when it completes.
    int unacknowledged_blocks_ = 0;
    int unacknowledged_commands_ = 0;
    // Why the transfer could not read the image.
    QString image_read_error_;
    // When the meter last acknowledged an exchange of the transfer under way; unset outside it.
    std::optional<std::chrono::milliseconds> last_acknowledgement_;
    // Raised when a reply failed its tests or did not come; lowered by a good model reply.
    bool identity_doubtful_ = false;
    // For attempt_problem(): the first problem of the attempt, and whether a handshake got any byte.
    std::string attempt_problem_;
    bool handshake_heard_ = false;
};
