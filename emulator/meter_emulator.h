#pragma once
// The meter's side of the whole protocol, as pure logic: bytes the host wrote go in, the bytes
// the meter sends back come out. No timing and no threads of its own; the transports decide when
// the bytes travel. Every public operation is safe to call from any thread.

#include "emulator/meter_faults.h"
#include "link/bytes.h"
#include "link/data_point.h"

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class MeterModel { kld_540c, kld_563c };
enum class MeterMode { application, bootloader };

// The two fields of the model reply, as raw bytes: at most 12 each, zero-padded when shorter.
struct ModelFields {
    Bytes model;
    Bytes version;

    static ModelFields text(std::string_view model, std::string_view version);
};

// What the bootloader was told to unscramble the image with.
struct ScramblePair {
    std::uint32_t initial = 0;
    std::uint32_t step = 0;
};

class MeterEmulator {
public:
    // The computer's local time; the meter clock runs as an offset from it.
    using TimeSource = std::function<QDateTime()>;

    MeterEmulator(MeterModel model, TimeSource host_time);

    // Bytes the host wrote, possibly part of a frame or several frames; returns what the meter
    // sends in reply, possibly nothing.
    Bytes receive(ByteView written);
    // While streaming: takes a new measurement dated by the meter clock, stores it and returns
    // its record. Empty when not streaming. The second form dates it by the meter clock at the
    // given host time, for transports that catch up on measurements due in the past.
    Bytes take_new_measurement();
    Bytes take_new_measurement(const QDateTime& host_time);

    MeterModel model() const;
    MeterMode mode() const;
    void set_mode(MeterMode mode);
    bool streaming() const;
    // Switched off and on again: it forgets that it was asked to stream and any request it had
    // half received; its memory, clock, identity and mode stay.
    void power_cycle();

    // Fields of the model reply in each mode; defaults: "KLD-540C"/"KLD540CL" with "3.15", or
    // "KLD-563C"/"KLD563CL" with "1.2.13", and bootloader version "1.0".
    void set_identity(MeterMode mode, ModelFields fields);
    ModelFields identity(MeterMode mode) const;
    // A newer firmware image and its version: once the bootloader has received this image whole
    // since its last erase and is then left, the application reports `version`. An upgrade cut
    // short, or with another image, leaves the version as it was.
    void set_newer_firmware(Bytes image, std::string_view version);

    // The meter's memory, sent whole in reply to the bulk request.
    void add_measurement(const Measurement& measurement);
    void add_measurements(const std::vector<Measurement>& measurements);
    // Any 24 bytes, stored and sent as they are.
    void add_raw_record(Bytes record);
    void clear_records();
    std::vector<Bytes> records() const;

    QDateTime meter_time() const;
    void set_meter_time(const QDateTime& meter_local);

    // Bootloader results: the last display text (six large and three small characters), the
    // image received since the last erase (unscrambled words, least significant byte first),
    // and the last scramble pair.
    std::string display_text() const;
    Bytes received_image() const;
    std::optional<ScramblePair> scramble_pair() const;

    void set_faults(const MeterFaults& faults);
    // Changes some switches in one step: update_faults([](MeterFaults& f) { f.silent = true; }).
    void update_faults(const std::function<void(MeterFaults&)>& change);
    MeterFaults faults() const;
    // True once after the vanish switch has fired: the output just returned was cut short there.
    bool take_vanished();

private:
    struct Frame;
    struct NewerFirmware {
        Bytes image;
        Bytes version;
    };

    std::optional<Frame> next_frame();
    Bytes answer(const Frame& frame);
    Bytes answer_application(const Frame& frame);
    Bytes answer_bootloader(const Frame& frame);
    Bytes handshake_reply(std::uint8_t id) const;
    Bytes model_reply() const;
    Bytes bulk_reply() const;
    Bytes clock_reply() const;
    Bytes acknowledge();
    Bytes set_clock(const Frame& frame);
    void append_image_block(ByteView payload);
    void leave_bootloader();
    Bytes with_stray_bytes(Bytes reply) const;
    Bytes leave_line(Bytes output);
    QDateTime meter_time_at(const QDateTime& host_time) const;

    mutable std::mutex mutex_;
    const MeterModel model_;
    const TimeSource host_time_;
    MeterMode mode_ = MeterMode::application;
    ModelFields application_identity_;
    ModelFields bootloader_identity_;
    Bytes input_;
    bool streaming_ = false;
    std::size_t measurements_taken_ = 0;
    std::vector<Bytes> records_;
    qint64 clock_offset_seconds_ = 0;
    std::string display_text_;
    Bytes image_;
    std::optional<ScramblePair> scramble_;
    std::uint64_t image_words_ = 0;  // words since the last scramble message
    std::optional<NewerFirmware> newer_firmware_;
    MeterFaults faults_;
    std::size_t acknowledgements_due_ = 0;  // bootloader commands answered or left out
    bool vanished_ = false;
};
