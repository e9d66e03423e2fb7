#include "link/frames.h"
#include "link/model_info.h"
#include "link/notices.h"
#include "link/printable_text.h"
#include "link/tick_scheduler.h"
#include "link/trace.h"
#include "link/uploadData.h"
#include "link/worker_thread.h"

#include <QThread>

#include <algorithm>
#include <string>

namespace {
const char* const NOT_RESPONDING = "KLD-540C is not responding";
const char* const NOT_COMPATIBLE = "This device is not compatible with Tesmar Connect 2.0";
const char* const UPGRADE_ONLY = "Tesmar Connect can be used to perform firmware upgrades for this product.\n"
                                 "Full connectivity features are available for the KLD-540C.";
// Causes for attempt_problem().
const char* const CORRUPTED_HANDSHAKE = "the meter's handshake reply was corrupted";
const char* const NO_HANDSHAKE_REPLY = "nothing answered the handshake requests; check that the meter is switched on";
// A device that keeps sending is not waited on for longer than this many bytes to fall silent.
constexpr std::size_t MOST_BYTES_DRAINED = 1024;
const char* const FOREIGN_DEVICE = "the device is not compatible: it answered neither handshake request";
const std::string OTHER_DEVICE = std::string("another device on a ") + ADAPTER_VID_PID
    + " adapter, left alone: it answered the handshakes with bytes no meter sends";
const char* const NO_MODEL_REPLY = "the meter gave no valid reply to the model request";
const char* const IN_BOOTLOADER_TEXT = "The meter is in its bootloader, where a firmware upgrade that did not finish "
                                       "left it. Run Help > Firmware Upgrade again to finish the upgrade.";

}

Connect::Connect(LinkState& state, LinkDevices devices) : state_(state), devices_(devices) { startup(); }

Connect::~Connect()
{
    wait_for_upgrade_worker();
    close_port_quietly();
}

void Connect::startup()
{
    state_.connection = false;
    monitor_link();
}

void Connect::monitor_link()
{
    // Measurements held back for want of room go in first, ahead of any this tick brings.
    state_.publish_held_back();
    if (state_.exit) {
        // A running upgrade keeps its port to the end; the process ending stops it.
        if (!upgrade_worker_running())
            close_port_quietly();
        return;
    }
    const bool starting_status = state_.connection;
    const std::vector<PortInfo> adapters = listed_adapters();
    other_devices_.forget_unlisted(adapters);
    state_.connection = false;

    const bool meter_port_listed
        = std::any_of(adapters.begin(), adapters.end(), [this](const PortInfo& port) { return port.name == ser_name; });
    if (upgrade_worker_running()) {
        state_.connection = !adapters.empty();
    } else if (starting_status && ser && meter_port_listed) {
        // An upgrade that lost its port closed it; the ticks meanwhile saw only the adapter listed.
        serve_connected_meter();
    } else {
        find_meter(adapters_to_try(adapters, other_devices_, meter_serial_number_));
    }
    state_.set_other_devices(other_devices_.port_names());

    // While the upgrade worker runs, the port is its own.
    if (!upgrade_worker_running())
        hand_port_to(devices_.ticks->tick_thread());
    devices_.ticks->arm_next_tick([this] { monitor_link(); });
}

std::vector<PortInfo> Connect::listed_adapters()
{
    try {
        return meter_adapters(devices_.ports->list());
    } catch (const std::exception& error) {
        trace_line(link_trace, std::string("Port scan failed: ") + error.what());
        return {};
    }
}

void Connect::serve_connected_meter()
{
    state_.connection = true;
    // A port error inside a service (the adapter pulled out mid-reply) must not stop the
    // monitor: the next ticks see the adapter gone and reconnect when it returns.
    try {
        if (identity_doubtful_)
            confirm_identity();
        serve_requests();
    } catch (const std::exception& error) {
        state_.connection = false;
        trace_line(link_trace, std::string("Link lost while serving a request: ") + error.what());
    }
}

void Connect::find_meter(const std::vector<PortInfo>& adapters)
{
    for (std::size_t k = 0; k < adapters.size(); ++k) {
        state_.connection = true;
        const AttemptEnd end = connection_attempt(adapters[k], k + 1 < adapters.size());
        if (end == AttemptEnd::meter_found)
            meter_serial_number_ = adapter_serial_number(adapters[k]);
        if (end != AttemptEnd::search_goes_on)
            return;
    }
}

Connect::AttemptEnd Connect::connection_attempt(const PortInfo& port_info, bool others_to_try)
{
    attempt_problem_.clear();
    handshake_.start_attempt();
    try {
        // The same device cannot be opened twice, so a port left from before an unplug goes first.
        if (ser && ser_name == port_info.name)
            close_port_quietly();
        auto opened = devices_.ports->open(port_info.name);
        close_port_quietly();
        ser = std::move(opened);
        ser_name = port_info.name;
        streamed_.clear_line(port());

        if (request_ack() == Outcome::fail) {
            note_attempt_problem(CORRUPTED_HANDSHAKE);
            state_.kld540c_not_responding = true;
            show_error(NOT_RESPONDING);
            state_.connection = false;
            state_.kld540c_mismatch = true;
            close_port_quietly();
            return AttemptEnd::search_ends;
        }
        if (handshake_.answered_neither()) {
            if (handshake_.answered_only_with_bytes_no_meter_sends()) {
                leave_alone(port_info);
                return AttemptEnd::search_goes_on;
            }
            if (!handshake_.heard() && others_to_try) {
                trace_line(link_trace, port_info.name.toStdString() + " is silent; trying the next adapter");
                state_.connection = false;
                close_port_quietly();
                return AttemptEnd::search_goes_on;
            }
            devices_.notices->show_box(BoxKind::warning, "Warning", NOT_COMPATIBLE);
        }
        // A device that never answered is not asked twice.
        if (request_model_info() == Outcome::fail && !(handshake_.heard() && model_given_once_silent())) {
            trace_line(link_trace, "Meter is not responding to model info request");
            note_attempt_problem(NO_MODEL_REPLY);
        }
        state_.kld540c_mismatch = false;
        // The attempt has judged the replies; the doubt is for failures after it.
        identity_doubtful_ = false;
        // A meter just connected, a new one or one switched off and on, has not been asked to
        // stream: the next streaming step asks it again.
        acquire_single_data_points_req_flag = false;
        return handshake_.answered_neither() ? AttemptEnd::search_ends : AttemptEnd::meter_found;
    } catch (const std::exception& error) {
        state_.connection = false;
        note_attempt_problem(error.what());
        trace_line(link_trace, "Connection attempt on " + port_info.name.toStdString() + " failed: " + error.what());
        close_port_quietly();
        return AttemptEnd::search_goes_on;
    }
}

void Connect::leave_alone(const PortInfo& port)
{
    note_attempt_problem(OTHER_DEVICE);
    trace_line(link_trace, port.name.toStdString() + ": " + OTHER_DEVICE);
    state_.connection = false;
    close_port_quietly();
    other_devices_.leave_alone(port);
}

// Frames the meter was still sending from before the port was opened, such as the
// acknowledgements of an upgrade that was interrupted, put every reply a frame behind its request:
// once nothing more comes, the model is asked again.
bool Connect::model_given_once_silent()
{
    std::size_t drained = 0;
    for (Bytes late = port().read_continued(SIZE_OF_REQ_MODEL_MSG); !late.empty() && drained < MOST_BYTES_DRAINED;
         late = port().read_continued(SIZE_OF_REQ_MODEL_MSG))
        drained += late.size();
    trace_line(link_trace, "Asking for the model again after " + std::to_string(drained) + " late bytes");
    return request_model_info() == Outcome::pass;
}

void Connect::confirm_identity()
{
    if (request_model_info() == Outcome::pass)
        state_.kld540c_mismatch = false;
}

void Connect::serve_requests()
{
    if (state_.meter_in_bootloader) {
        refuse_requests_in_bootloader();
        return;
    }
    if (state_.acquire_single_data_points_flag) {
        poll();
    } else {
        acquire_single_data_points_req_flag = false;
        streamed_records_queued_ = false;
    }

    if (state_.acquire_bulk_data_flag) {
        bulk();
        state_.acquire_bulk_data_flag = false;
    }
    // A clock reply would come behind the streamed records waiting in the port, more of them than
    // its read takes: the request waits until they have been read.
    if (!streamed_records_queued_) {
        if (state_.request_clock_reset_flag) {
            request_clock_reset();
            state_.request_clock_reset_flag = false;
        }
        if (state_.request_clock_read_flag) {
            request_clock_read();
            state_.request_clock_read_flag = false;
        }
    }
    // Taken in one step, so a request the window withdraws at this moment is either served or gone.
    if (state_.request_firmware_update_flag.exchange(false))
        start_upgrade_worker();
}

// A meter in its bootloader takes no measurement request and answers no clock request: each
// request is answered with what to do instead (streaming says it once per period), and the clock
// results are raised so that whoever waits for them stops waiting.
void Connect::refuse_requests_in_bootloader()
{
    bool refused = false;
    if (state_.acquire_single_data_points_flag && !acquire_single_data_points_req_flag) {
        acquire_single_data_points_req_flag = true;
        refused = true;
    } else if (!state_.acquire_single_data_points_flag) {
        acquire_single_data_points_req_flag = false;
    }
    if (state_.acquire_bulk_data_flag.exchange(false)) {
        state_.no_good_records_flag = true;
        refused = true;
    }
    if (state_.request_clock_reset_flag.exchange(false)) {
        state_.clock_reset = true;
        refused = true;
    }
    if (state_.request_clock_read_flag.exchange(false)) {
        state_.clock_read = true;
        refused = true;
    }
    if (refused) {
        state_.kld540c_not_responding = true;
        show_error(IN_BOOTLOADER_TEXT);
    }
    if (state_.request_firmware_update_flag.exchange(false))
        start_upgrade_worker();
}

Outcome Connect::request_ack()
{
    const HandshakeReply handshake = handshake_.ask(port(), request_ack_msg, REQ_ACK_ID);
    if (!handshake.id_matches)
        return request_ack_563c();
    state_.kld540c_mismatch = false;
    if (!handshake.envelope_ok)
        return Outcome::fail;
    state_.kld540c_connected = true;
    return Outcome::pass;
}

Outcome Connect::request_ack_563c()
{
    const HandshakeReply handshake = handshake_.ask(port(), request_ack_563c_msg, REQ_ACK_563C_ID);
    if (!handshake.id_matches) {
        note_attempt_problem(handshake_.heard() ? FOREIGN_DEVICE : NO_HANDSHAKE_REPLY);
        state_.kld540c_mismatch = true;
        // The attempt says so, or passes the device over for another adapter.
        handshake_.mark_answered_neither();
        return Outcome::pass;
    }
    state_.kld540c_mismatch = false;
    if (!handshake.envelope_ok)
        return Outcome::fail;
    state_.kld540c_mismatch = true;
    state_.kld540c_connected = false;
    devices_.notices->show_box(BoxKind::warning, "Tesmar Connect 2.0", UPGRADE_ONLY);
    return Outcome::pass;
}

Outcome Connect::request_model_info()
{
    const auto reply = send_and_receive_message(request_info_msg, SIZE_OF_REQ_MODEL_MSG, MODEL_INFO_ID);
    if (!reply) {
        state_.meter_in_bootloader = false;
        state_.clear_identity();
        return Outcome::fail;
    }
    using namespace model_info_offset;
    const ByteView fields(*reply);
    const QString decoded_model = decode_text_field(fields.subspan(MODEL, FIELD_SIZE));
    state_.meter_in_bootloader = is_bootloader_model(decoded_model);
    identity_doubtful_ = false;
    state_.set_model(decoded_model);
    const QString decoded_version = decode_text_field(fields.subspan(VERSION, FIELD_SIZE));
    state_.set_version(decoded_version);
    trace_line(link_trace,
        "Model: " + printable_text(decoded_model).toStdString()
            + " Firmware: " + printable_text(decoded_version).toStdString());
    return Outcome::pass;
}

void Connect::close()
{
    if (ser)
        ser->close();
    ser.reset();
}

void Connect::close_port_quietly()
{
    if (!ser)
        return;
    // There may be nothing left to close: the adapter may be gone.
    try {
        ser->discard_input();
        ser->discard_output();
        ser->close();
    } catch (const std::exception&) {
    }
    ser.reset();
    ser_name.clear();
}

void Connect::hand_port_to(QThread* thread)
{
    if (ser && thread && QThread::currentThread() != thread)
        ser->move_to_thread(thread);
}

void Connect::show_error(const char* text) { devices_.notices->show_box(BoxKind::information, "Error", text); }

void Connect::note_attempt_problem(const std::string& problem)
{
    // The first problem is the cause; what follows from it (a model request after silence) is not.
    if (attempt_problem_.empty())
        attempt_problem_ = problem;
}

void Connect::report_not_responding()
{
    state_.kld540c_not_responding = true;
    identity_doubtful_ = true;
    show_error(NOT_RESPONDING);
}
