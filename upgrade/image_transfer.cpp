// The image transfer: the image file read as 64-bit little-endian words, each XORed with a
// running value, sent four to a block, with the progress on the meter's display and in the link
// state every 1024 bytes.

#include "upgrade/bootloader_frames.h"
#include "upgrade/firmware_upgrade.h"
#include "upgrade/scramble_pair.h"
#include "upgrade/upgrade_steps.h"
#include "link/link_clock.h"
#include "link/trace.h"

#include <QBuffer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {
constexpr const char* FLASH_TEXT = "FLASH ";
constexpr const char* FLASH_START_PERCENT = "000";
constexpr std::size_t REPORT_EVERY_BYTES = 1024;
// A word of which only the first half is in the file carries it in its upper half.
constexpr std::size_t HALF_WORD = WORD_SIZE / 2;

class ImageReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Percent of the image sent, rounded half to even.
int percent_sent(std::size_t bytes_sent, qint64 image_size)
{
    return static_cast<int>(
        std::nearbyint(100.0 * (static_cast<double>(bytes_sent) / static_cast<double>(image_size))));
}

std::string three_digits(int percent)
{
    char text[8];
    std::snprintf(text, sizeof text, "%03d", percent);
    return text;
}
}

std::pair<std::uint64_t, bool> FirmwareUpgrade::read_value(QIODevice& f)
{
    std::uint8_t bytes[WORD_SIZE];
    const qint64 obtained = f.read(reinterpret_cast<char*>(bytes), WORD_SIZE);
    if (obtained < 0)
        throw ImageReadError(f.errorString().toStdString());
    const ByteView word(bytes, static_cast<std::size_t>(obtained));
    if (word.size() == WORD_SIZE)
        return {read_le(word), false};
    if (word.size() == HALF_WORD)
        return {read_le(word) << (8 * HALF_WORD), true};
    if (!word.empty())
        trace_line(upgrade_trace, "len(a)=" + std::to_string(word.size()));
    return {0, true};
}

void FirmwareUpgrade::write_application_data(const ImageBlock& data_to_write)
{
    ImageBlock scrambled{};
    for (std::size_t i = 0; i < data_to_write.size(); ++i) {
        scrambled[i] = data_to_write[i] ^ scrambleXor;
        scrambleXor += scrambleIncrement;
    }
    if (!exchange_acknowledged(build_application_data_frame(scrambled)))
        ++unacknowledged_blocks_;
}

Outcome FirmwareUpgrade::write_application(const QByteArray& image_bytes)
{
    trace_line(upgrade_trace, "write_application");
    last_acknowledgement_ = devices_.clock->elapsed();
    write_display_data(FLASH_TEXT, FLASH_START_PERCENT);
    update_scramble_values();
    scrambleXor = INITIAL_SCRAMBLE_VALUE;
    scrambleIncrement = SCRAMBLE_STEP;

    QByteArray bytes = image_bytes;
    QBuffer image(&bytes);
    try {
        if (!image.open(QIODevice::ReadOnly))
            throw ImageReadError(image.errorString().toStdString());
        const qint64 size = image.size();
        std::size_t bytes_sent = 0;
        for (;;) {
            ImageBlock block{};
            bool last = false;
            for (std::uint64_t& word : block)
                std::tie(word, last) = read_value(image);
            write_application_data(block);
            bytes_sent += BLOCK_SIZE;
            if (last)
                break;
            if (bytes_sent % REPORT_EVERY_BYTES == 0)
                report_transfer_progress(bytes_sent, size);
        }
    } catch (const ImageReadError& error) {
        trace_line(upgrade_trace, "Error While Opening the file!");
        image_read_error_ = QString::fromStdString(error.what());
        return Outcome::fail;
    }
    last_acknowledgement_.reset();
    trace_line(upgrade_trace, "write application completed");
    return Outcome::pass;
}

void FirmwareUpgrade::report_transfer_progress(std::size_t bytes_sent, qint64 image_size)
{
    const int percent = percent_sent(bytes_sent, image_size);
    write_display_data(FLASH_TEXT, three_digits(percent));
    const int progress = std::clamp(percent, upgrade_step::LEAST_TRANSFER, upgrade_step::MOST_TRANSFER);
    state_.firmware_update_progress = progress;
    trace_line(upgrade_trace, "upgrade_firmware: write_application " + std::to_string(progress));
}
