/*
 * Turns bytes from the host into the replies of a meter in one of two modes, application or
 * bootloader. Received bytes gather in an input buffer, whole requests are taken off it in order,
 * and the current mode picks the handler; the replies are joined and may be cut short on the way
 * out. Streamed records are not replies: a caller fetches them one by one once a request has
 * switched streaming on. Public operations lock one mutex around shared state, and the private
 * helpers rely on that lock being held already.
 */
#include "emulator/meter_emulator.h"

#include "emulator/record_encoding.h"
#include "emulator/sample_measurements.h"
#include "link/clock_messages.h"
#include "link/frames.h"
#include "link/meter_time.h"
#include "link/model_info.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {
// Requests the meter understands: payload length and the order of the checksum bytes.
struct RequestShape {
    std::uint8_t id;
    std::uint8_t payload_length;
    ChecksumOrder order;
};

// Applies to both modes; which requests are carried out is decided later by the mode. A new
// request needs an entry here as well as a case in a handler, or its bytes are dropped as garbage.
// The size must match the entries: a larger one would add zeroed entries that accept ID 0 with no
// payload.
constexpr std::array<RequestShape, 13> REQUESTS{{
    {REQ_ACK_ID, 0, ChecksumOrder::high_first},
    {REQ_ACK_563C_ID, 0, ChecksumOrder::high_first},
    {MODEL_INFO_ID, 0, ChecksumOrder::high_first},
    {BULK_DATA_ID, 0, ChecksumOrder::high_first},
    {SINGLE_POINT_ID, 1, ChecksumOrder::high_first},
    {CLOCK_READ_ID, 0, ChecksumOrder::high_first},
    {CLOCK_ID, 7, ChecksumOrder::high_first},
    {ENTER_BOOTLOADER_ID, 0, ChecksumOrder::high_first},
    {ERASE_APPLICATION_ID, 0, ChecksumOrder::high_first},
    {EXIT_BOOTLOADER_ID, 0, ChecksumOrder::high_first},
    {WRITE_DISPLAY_ID, 9, ChecksumOrder::low_first},
    {SCRAMBLE_DATA_ID, 8, ChecksumOrder::low_first},
    {WRITE_APPLICATION_ID, 32, ChecksumOrder::low_first},
}};

// The pointer refers into the constant table, so it stays valid; null means the ID is unknown.
const RequestShape* shape_of(std::uint8_t id)
{
    const auto found
        = std::find_if(REQUESTS.begin(), REQUESTS.end(), [id](const RequestShape& s) { return s.id == id; });
    return found == REQUESTS.end() ? nullptr : &*found;
}

// Scramble-values payload: initial value, then step, each u32 little-endian.
namespace scramble_payload {
constexpr std::size_t INITIAL = 0;
constexpr std::size_t STEP = 4;
}
constexpr std::size_t WORD_SIZE = 8;

// A field longer than FIELD_SIZE is cut, a shorter one keeps zeros at its end, so the version
// starts at the same place in each model reply.
Bytes padded_field(const Bytes& field)
{
    Bytes padded(model_info_offset::FIELD_SIZE, 0);
    std::copy_n(field.begin(), std::min(field.size(), padded.size()), padded.begin());
    return padded;
}

// Whether the unscrambled words received hold `image` from their start. The host sends an image
// tail of half a word in the upper half of its word.
bool holds_whole_image(const Bytes& received, const Bytes& image)
{
    // An image of 20 bytes has 16 in whole words and a tail of 4, so 24 bytes are needed. The tail
    // is compared with received bytes 20 to 23, the upper half of the third word; bytes 16 to 19
    // are not looked at, nor is anything received after the 24th.
    const std::size_t whole_words = image.size() / WORD_SIZE * WORD_SIZE;
    const std::size_t tail = image.size() - whole_words;
    const std::size_t needed = whole_words + (tail == 0 ? 0 : WORD_SIZE);
    if (received.size() < needed)
        return false;
    const auto image_tail = image.begin() + static_cast<std::ptrdiff_t>(whole_words);
    return std::equal(image.begin(), image_tail, received.begin())
        && std::equal(image_tail, image.end(), received.begin() + static_cast<std::ptrdiff_t>(needed - tail));
}

ModelFields default_identity(MeterModel model, MeterMode mode)
{
    static constexpr const char* BOOTLOADER_VERSION = "1.0";
    if (model == MeterModel::kld_540c)
        return mode == MeterMode::application ? ModelFields::text("KLD-540C", "3.15")
                                              : ModelFields::text("KLD540CL", BOOTLOADER_VERSION);
    return mode == MeterMode::application ? ModelFields::text("KLD-563C", "1.2.13")
                                          : ModelFields::text("KLD563CL", BOOTLOADER_VERSION);
}
}

// A request that has passed its checks, without start bytes, length and checksum. The payload is a
// copy, as long as the request table says, so handlers can read fixed offsets.
struct MeterEmulator::Frame {
    std::uint8_t id;
    Bytes payload;
};

ModelFields ModelFields::text(std::string_view model, std::string_view version)
{
    return {Bytes(model.begin(), model.end()), Bytes(version.begin(), version.end())};
}

MeterEmulator::MeterEmulator(MeterModel model, TimeSource host_time)
    : model_(model)
    , host_time_(std::move(host_time))
    , application_identity_(default_identity(model, MeterMode::application))
    , bootloader_identity_(default_identity(model, MeterMode::bootloader))
{
}

Bytes MeterEmulator::receive(ByteView written)
{
    std::lock_guard lock(mutex_);
    // Bytes written while silent are dropped, not kept for later; half a request received earlier
    // stays in the buffer.
    if (faults_.silent)
        return {};
    input_.insert(input_.end(), written.begin(), written.end());
    Bytes output;
    // One write may hold several requests. A mode change made by one already applies to the next,
    // and a request without a reply adds no stray bytes either.
    while (const auto frame = next_frame()) {
        const Bytes reply = answer(*frame);
        if (!reply.empty()) {
            const Bytes sent = with_stray_bytes(reply);
            output.insert(output.end(), sent.begin(), sent.end());
        }
    }
    return leave_line(std::move(output));
}

// Takes the next whole frame with a good checksum off the input. Bytes before a start, frames of
// an unknown ID or a wrong length, and frames failing their checksum are dropped, one byte at a
// time, so a request following garbage is still found.
std::optional<MeterEmulator::Frame> MeterEmulator::next_frame()
{
    while (true) {
        const auto start = std::find(input_.begin(), input_.end(), START_1);
        input_.erase(input_.begin(), start);
        if (input_.size() < 2)
            return std::nullopt;
        if (input_[frame_offset::START_2] != START_2) {
            input_.erase(input_.begin());
            continue;
        }
        // The length byte must have arrived before the shape can be checked. What is there stays
        // buffered for the next call.
        if (input_.size() <= frame_offset::LENGTH)
            return std::nullopt;
        const RequestShape* shape = shape_of(input_[frame_offset::ID]);
        // Checking the length against the table keeps a false start from making the meter wait for
        // a made-up number of bytes.
        if (shape == nullptr || input_[frame_offset::LENGTH] != shape->payload_length) {
            input_.erase(input_.begin());
            continue;
        }
        const std::size_t size = FRAME_OVERHEAD + shape->payload_length;
        if (input_.size() < size)
            return std::nullopt;
        const ByteView frame(input_.data(), size);
        // The sum covers ID, length and payload, leaving out two start bytes and two checksum
        // bytes. For ID 21 without payload it is 21, carried as 00 15 hex when the high byte comes
        // first.
        const std::uint16_t sum = frame_checksum(frame.subspan(frame_offset::ID, size - 4));
        const std::uint16_t carried = shape->order == ChecksumOrder::low_first
            ? static_cast<std::uint16_t>(frame[size - 2] + 256 * frame[size - 1])
            : static_cast<std::uint16_t>(256 * frame[size - 2] + frame[size - 1]);
        if (sum != carried) {
            // Dropping just the first byte, not the whole frame, keeps a real request that begins
            // inside a false one.
            input_.erase(input_.begin());
            continue;
        }
        // The payload must be copied before the erase below, because the frame is a view into the
        // input buffer.
        Frame taken{shape->id, Bytes(frame.begin() + frame_offset::PAYLOAD, frame.end() - 2)};
        input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(size));
        return taken;
    }
}

Bytes MeterEmulator::answer(const Frame& frame)
{
    return mode_ == MeterMode::application ? answer_application(frame) : answer_bootloader(frame);
}

Bytes MeterEmulator::answer_application(const Frame& frame)
{
    switch (frame.id) {
    case REQ_ACK_ID:
        // The KLD-563C answers with its own ID, so the link falls back to its handshake.
        return handshake_reply(model_ == MeterModel::kld_540c ? REQ_ACK_ID : REQ_ACK_563C_ID);
    case REQ_ACK_563C_ID:
        return model_ == MeterModel::kld_563c || faults_.handshake_id ? handshake_reply(REQ_ACK_563C_ID) : Bytes{};
    case MODEL_INFO_ID:
        return model_reply();
    case BULK_DATA_ID:
        return bulk_reply();
    case SINGLE_POINT_ID:
        // Nothing is sent here; records follow through take_new_measurement until the bootloader
        // is entered or the power is cycled.
        streaming_ = true;
        return {};
    case CLOCK_READ_ID:
        return clock_reply();
    case CLOCK_ID:
        return set_clock(frame);
    case ENTER_BOOTLOADER_ID:
        mode_ = MeterMode::bootloader;
        streaming_ = false;
        return {};
    default:
        return {};  // bootloader commands mean nothing to the application
    }
}

Bytes MeterEmulator::answer_bootloader(const Frame& frame)
{
    // Returns before the switch, so commands are neither carried out nor counted, unlike with
    // no_bootloader_ack.
    if (faults_.bootloader_silent)
        return {};
    switch (frame.id) {
    case REQ_ACK_ID:
        // Both bootloaders acknowledge with ID 21; the model request tells them apart.
        return handshake_reply(REQ_ACK_ID);
    case MODEL_INFO_ID:
        return model_reply();
    case WRITE_DISPLAY_ID:
        display_text_.assign(frame.payload.begin(), frame.payload.end());
        return acknowledge();
    case ERASE_APPLICATION_ID:
        // The scramble pair and its word count outlast an erase; they start anew with a scramble
        // message.
        image_.clear();
        return acknowledge();
    case SCRAMBLE_DATA_ID:
        scramble_ = ScramblePair{
            static_cast<std::uint32_t>(read_le(ByteView(frame.payload).subspan(scramble_payload::INITIAL, 4))),
            static_cast<std::uint32_t>(read_le(ByteView(frame.payload).subspan(scramble_payload::STEP, 4)))};
        // The running value starts again at the initial value for the next word, while the image
        // received so far is kept.
        image_words_ = 0;
        return acknowledge();
    case WRITE_APPLICATION_ID:
        append_image_block(frame.payload);
        return acknowledge();
    case EXIT_BOOTLOADER_ID:
        leave_bootloader();
        return acknowledge();
    default:
        return {};  // the bootloader knows no measurements and no clock
    }
}

Bytes MeterEmulator::handshake_reply(std::uint8_t id) const
{
    Bytes reply = build_frame(faults_.handshake_id.value_or(id), {}, ChecksumOrder::low_first);
    // With no payload, the payload offset holds the low checksum byte, so this raises the sum by
    // one.
    if (faults_.handshake_bad_checksum)
        ++reply[frame_offset::PAYLOAD];
    return reply;
}

Bytes MeterEmulator::model_reply() const
{
    const ModelFields& fields = mode_ == MeterMode::application ? application_identity_ : bootloader_identity_;
    Bytes payload = padded_field(fields.model);
    const Bytes version = padded_field(fields.version);
    payload.insert(payload.end(), version.begin(), version.end());
    return build_frame(MODEL_INFO_ID, payload, ChecksumOrder::low_first);
}

Bytes MeterEmulator::bulk_reply() const
{
    Bytes reply;
    for (std::size_t i = 0; i < records_.size(); ++i) {
        // Spoils a copy, so the stored record stays intact and a later bulk request can deliver it
        // clean. An empty memory gives an empty reply, which means nothing is sent.
        Bytes record = records_[i];
        const auto corruption = faults_.corrupt_bulk_records.find(i + 1);
        if (corruption != faults_.corrupt_bulk_records.end())
            corrupt_record(record, corruption->second);
        reply.insert(reply.end(), record.begin(), record.end());
    }
    return reply;
}

Bytes MeterEmulator::clock_reply() const
{
    const auto date = encode_meter_date(meter_time_at(host_time_()));
    Bytes reply = build_frame(CLOCK_ID, date, ChecksumOrder::low_first);
    if (faults_.clock_bad_checksum)
        ++reply[clock_reply_offset::CHECKSUM];
    // Comes after the checksum is spoilt, since a shorter reply may no longer hold that byte. The
    // frame's own length byte still tells the original size.
    if (faults_.clock_reply_length)
        reply.resize(*faults_.clock_reply_length, 0);
    return reply;
}

Bytes MeterEmulator::acknowledge()
{
    // Counts the command before deciding, so unanswered ones count too. With
    // acknowledge_none_of_every at 3, the 3rd, 6th and 9th commands go unanswered; the test for
    // zero avoids a division by zero.
    ++acknowledgements_due_;
    if (faults_.no_bootloader_ack
        || (faults_.acknowledge_none_of_every > 0 && acknowledgements_due_ % faults_.acknowledge_none_of_every == 0))
        return {};
    return build_frame(REQ_ACK_ID, {}, ChecksumOrder::low_first);
}

// The meter keeps the date it is told; a date that is no real date is ignored unanswered.
Bytes MeterEmulator::set_clock(const Frame& frame)
{
    const DateTime told = decode_meter_date(frame.payload);
    if (!told.is_valid())
        return {};
    const QDateTime meter_local(QDate(told.year, told.month, told.day), QTime(told.hour, told.minute, told.second));
    // Keeps the difference, not the date, so the meter clock runs on with the host's. Told
    // 12:05:00 at host time 12:00:00, the offset is 300, and at 13:00:00 the meter reads 13:05:00.
    clock_offset_seconds_ = host_time_().secsTo(meter_local);
    return clock_reply();
}

void MeterEmulator::append_image_block(ByteView payload)
{
    const ScramblePair pair = scramble_.value_or(ScramblePair{});
    for (std::size_t offset = 0; offset + WORD_SIZE <= payload.size(); offset += WORD_SIZE) {
        // The sum is 64 bits wide, so it carries into the upper half of the word instead of
        // wrapping at 32 bits. With initial value 16 and step 3, the third word is XORed with 16 +
        // 2 * 3 = 22. The count runs on across blocks. Without a scramble message both values are
        // 0 and words pass unchanged.
        const std::uint64_t running = pair.initial + image_words_ * std::uint64_t{pair.step};
        const std::uint64_t word = read_le(payload.subspan(offset, WORD_SIZE)) ^ running;
        for (std::size_t i = 0; i < WORD_SIZE; ++i)
            image_.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
        ++image_words_;
    }
}

void MeterEmulator::leave_bootloader()
{
    mode_ = MeterMode::application;
    // The comparison happens at this moment, so the newer firmware may be set even after its image
    // was received.
    if (newer_firmware_ && holds_whole_image(image_, newer_firmware_->image))
        application_identity_.version = newer_firmware_->version;
}

Bytes MeterEmulator::with_stray_bytes(Bytes reply) const
{
    reply.insert(reply.begin(), faults_.stray_bytes_before, STRAY_BYTE);
    reply.insert(reply.end(), faults_.stray_bytes_after, STRAY_BYTE);
    return reply;
}

// Everything the meter sends passes here, where the vanish switch cuts it short.
Bytes MeterEmulator::leave_line(Bytes output)
{
    if (!faults_.vanish_after_bytes || output.empty())
        return output;
    std::size_t& left = *faults_.vanish_after_bytes;
    // An output that exactly uses up the count goes out whole and still fires the switch. With 10
    // left, a reply of 6 leaves 4; the next reply of 6 is cut to 4 and the rest is lost.
    if (left > output.size()) {
        left -= output.size();
        return output;
    }
    output.resize(left);
    faults_.vanish_after_bytes.reset();
    vanished_ = true;
    return output;
}

// Takes no lock, so code already holding the mutex can call it where meter_time() would deadlock.
QDateTime MeterEmulator::meter_time_at(const QDateTime& host_time) const
{
    return host_time.addSecs(clock_offset_seconds_);
}

// Must not lock here: the other form takes the mutex, which is not recursive.
Bytes MeterEmulator::take_new_measurement() { return take_new_measurement(host_time_()); }

Bytes MeterEmulator::take_new_measurement(const QDateTime& host_time)
{
    std::lock_guard lock(mutex_);
    if (faults_.silent || !streaming_ || mode_ != MeterMode::application)
        return {};
    const Measurement m = insulation_test_measurement(measurements_taken_++, meter_time_at(host_time));
    // Stored before any spoiling or cutting, so the memory holds the good record even when the
    // host receives a bad one or part of one.
    records_.push_back(encode_record(m, BULK_DATA_ID));
    Bytes streamed = encode_record(m, SINGLE_POINT_ID);
    if (faults_.corrupt_next_streamed) {
        corrupt_record(streamed, *faults_.corrupt_next_streamed);
        faults_.corrupt_next_streamed.reset();
    }
    return leave_line(std::move(streamed));
}

// Needs no lock, as the model is const.
MeterModel MeterEmulator::model() const { return model_; }

MeterMode MeterEmulator::mode() const
{
    std::lock_guard lock(mutex_);
    return mode_;
}

// Skips the image check made when the host leaves the bootloader, so the reported version does not
// change.
void MeterEmulator::set_mode(MeterMode mode)
{
    std::lock_guard lock(mutex_);
    mode_ = mode;
    if (mode == MeterMode::bootloader)
        streaming_ = false;
}

bool MeterEmulator::streaming() const
{
    std::lock_guard lock(mutex_);
    return streaming_;
}

// Fault switches, the received image and the count of acknowledgements stay as well.
void MeterEmulator::power_cycle()
{
    std::lock_guard lock(mutex_);
    streaming_ = false;
    input_.clear();
}

void MeterEmulator::set_identity(MeterMode mode, ModelFields fields)
{
    std::lock_guard lock(mutex_);
    (mode == MeterMode::application ? application_identity_ : bootloader_identity_) = std::move(fields);
}

ModelFields MeterEmulator::identity(MeterMode mode) const
{
    std::lock_guard lock(mutex_);
    return mode == MeterMode::application ? application_identity_ : bootloader_identity_;
}

void MeterEmulator::set_newer_firmware(Bytes image, std::string_view version)
{
    std::lock_guard lock(mutex_);
    newer_firmware_ = NewerFirmware{std::move(image), Bytes(version.begin(), version.end())};
}

void MeterEmulator::add_measurement(const Measurement& measurement)
{
    std::lock_guard lock(mutex_);
    records_.push_back(encode_record(measurement, BULK_DATA_ID));
}

void MeterEmulator::add_measurements(const std::vector<Measurement>& measurements)
{
    // One lock for the whole list, so a bulk request from another thread sees all of these records
    // or none.
    std::lock_guard lock(mutex_);
    for (const Measurement& m : measurements)
        records_.push_back(encode_record(m, BULK_DATA_ID));
}

void MeterEmulator::add_raw_record(Bytes record)
{
    std::lock_guard lock(mutex_);
    records_.push_back(std::move(record));
}

void MeterEmulator::clear_records()
{
    std::lock_guard lock(mutex_);
    records_.clear();
}

std::vector<Bytes> MeterEmulator::records() const
{
    std::lock_guard lock(mutex_);
    return records_;
}

QDateTime MeterEmulator::meter_time() const
{
    std::lock_guard lock(mutex_);
    return meter_time_at(host_time_());
}

void MeterEmulator::set_meter_time(const QDateTime& meter_local)
{
    std::lock_guard lock(mutex_);
    clock_offset_seconds_ = host_time_().secsTo(meter_local);
}

std::string MeterEmulator::display_text() const
{
    std::lock_guard lock(mutex_);
    return display_text_;
}

Bytes MeterEmulator::received_image() const
{
    std::lock_guard lock(mutex_);
    return image_;
}

std::optional<ScramblePair> MeterEmulator::scramble_pair() const
{
    std::lock_guard lock(mutex_);
    return scramble_;
}

void MeterEmulator::set_faults(const MeterFaults& faults)
{
    std::lock_guard lock(mutex_);
    // Replaces every switch, including a vanish count already partly used up.
    faults_ = faults;
}

void MeterEmulator::update_faults(const std::function<void(MeterFaults&)>& change)
{
    std::lock_guard lock(mutex_);
    // Runs with the mutex held, so the function passed in must not call this emulator or it
    // deadlocks.
    change(faults_);
}

MeterFaults MeterEmulator::faults() const
{
    std::lock_guard lock(mutex_);
    // Shows the present state: the vanish count is what remains, and a switch that fires once is
    // empty after firing.
    return faults_;
}

bool MeterEmulator::take_vanished()
{
    std::lock_guard lock(mutex_);
    // Reading clears the flag, so one caller should ask, after each output it takes.
    return std::exchange(vanished_, false);
}
