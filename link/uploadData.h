#pragma once
// The meter link: `Connect` serves the requests raised in its `LinkState` on each tick.

#include "link/bytes.h"
#include "link/data_point.h"
#include "link/frames.h"
#include "link/handshake.h"
#include "link/link_state.h"
#include "link/meter_adapters.h"
#include "link/meter_time.h"
#include "link/serial_port.h"
#include "link/silence_bound.h"
#include "link/streamed_record_filter.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class LinkClock;
class Connect;
class Notices;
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
    // How the operator runs the upgrade again, as its messages name it.
    QString upgrade_command = QStringLiteral("Firmware Upgrade");
    // The firmware upgrade (upgrade/), run on a worker thread of its own that a tick starts when
    // one is requested, the port its own until it returns. Without one, a request is dropped.
    std::function<void(Connect&)> firmware_upgrade;
};

// The largest bulk reply worth reading: a record for every slot, and one more record's worth
// for stray bytes.
inline constexpr SilenceBound BULK_REPLY_BOUND = silence_bound_for((TABLE_SLOTS + 1) * SIZE_OF_DATA_POINT);

class Connect {
public:
    // Runs `startup`, so the first tick happens on the calling thread. The state outlives the link.
    Connect(LinkState& state, LinkDevices devices);
    ~Connect();
    Connect(const Connect&) = delete;
    Connect& operator=(const Connect&) = delete;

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
    // Serves the raised requests at once on the calling thread, as a tick serves them, for a tool
    // that runs no ticks; a port error is thrown to it rather than ending the connection.
    void serve_raised_requests() { serve_requests(); }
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

    // ---- What the firmware upgrade works with, on the worker thread while it runs.
    LinkState& state() { return state_; }
    const LinkDevices& devices() const { return devices_; }
    // The name of the open port; empty when none is open.
    const QString& port_name() const { return ser_name; }
    // Closes the port, if one is open, ignoring a failure to close: the adapter may be gone.
    void close_port_quietly();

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
    // How a connection attempt leaves the search for the meter among the adapters.
    enum class AttemptEnd { meter_found, search_ends, search_goes_on };

    // The open port; throws SerialError when there is none.
    SerialPort& port();
    std::vector<PortInfo> listed_adapters();
    // Serves the requests on the meter's port, which the last tick connected.
    void serve_connected_meter();
    // Connection attempts on the adapters in turn until one ends the search.
    void find_meter(const std::vector<PortInfo>& adapters);
    // A silent port is passed over while `others_to_try`: a device that answers goes first.
    AttemptEnd connection_attempt(const PortInfo& port, bool others_to_try);
    void leave_alone(const PortInfo& port);
    void serve_requests();
    void start_upgrade_worker();
    void run_upgrade_worker(QThread* port_home);
    void hand_port_to(QThread* thread);
    void report_not_responding();
    // Checks and publishes one streamed record; false when its checksum does not match, which
    // may mean the bytes are out of step.
    bool take_streamed_record(ByteView record);
    // Reads a clock reply and reports a bad one; false when no whole reply came.
    bool take_clock_reply(const char* corrupted_text);
    // A failed reply may have been a stray byte or a meter switched off and on: the next tick asks
    // for the model again, so the status does not stay at "Not Connected" while the meter answers.
    void confirm_identity();
    // Lets the line fall silent and asks for the model again; true when the meter then answered.
    bool model_given_once_silent();
    void refuse_requests_in_bootloader();
    void show_error(const char* text);
    void note_attempt_problem(const std::string& problem);

    LinkState& state_;
    LinkDevices devices_;
    std::unique_ptr<SerialPort> ser;
    QString ser_name;
    // Raised once the start-streaming request of the current streaming period has been sent;
    // every new connection starts a new period.
    bool acquire_single_data_points_req_flag = false;
    // Raised when `poll` left records in the port because the batch had no room; lowered once
    // they have been read.
    bool streamed_records_queued_ = false;
    std::atomic<bool> upgrade_worker_running_{false};
    std::unique_ptr<WorkerThread> upgrade_worker_;
    // Raised when a reply failed its tests or did not come; lowered by a good model reply.
    bool identity_doubtful_ = false;
    // For attempt_problem(): the first problem of the attempt.
    std::string attempt_problem_;
    // The serial number of the adapter the meter last answered on; empty before it has.
    QString meter_serial_number_;

    // ---- Its parts, each with state of its own.
    StreamedRecordFilter streamed_{state_};
    Handshake handshake_{streamed_};
    OtherDevices other_devices_;
};
