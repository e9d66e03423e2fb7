#pragma once
// The firmware upgrade of one meter, on the worker thread the link starts for it, over the link's
// port: identify the meter, choose and check its image, command it into its bootloader, erase,
// transfer, command it out. Every end that is not a completed upgrade tells the operator what
// happened and what to do, and raises `firmware_update_stopped` so whoever follows the upgrade
// can close its dialog.

#include "upgrade/bootloader_frames.h"
#include "link/bytes.h"
#include "link/link_clock.h"
#include "link/uploadData.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

class QIODevice;
struct MeterIdentity;

// The question asked before anything but the model request is sent, naming the meter and the image
// file, since the upgrade erases the meter's firmware before it writes the new one: "Upgrade the
// KLD-540C from 3.15 to 3.16 (KLD540C_3.16.bin)? …".
inline constexpr const char* UPGRADE_QUESTION_TITLE = "Firmware Upgrade";
QString upgrade_question(const MeterIdentity& meter, const QString& image_file_name);

class FirmwareUpgrade {
public:
    explicit FirmwareUpgrade(Connect& link);

    // The whole upgrade; a port error or any other failure ends it early, with the operator told.
    void run();

    // ---- Its steps.
    void upgrade_firmware();
    Outcome enter_bootloader();
    void erase_application();
    void write_display_data(std::string_view large_digits, std::string_view small_digits);
    void update_scramble_values();
    void exit_bootloader();
    // The next word of an open image, and true when the file gave fewer than eight bytes.
    std::pair<std::uint64_t, bool> read_value(QIODevice& f);
    void write_application_data(const ImageBlock& data_to_write);
    // Sends the image's bytes, as read and checked before the meter was touched.
    Outcome write_application(const QByteArray& image);

private:
    // Tells the operator why the upgrade ended early and raises firmware_update_stopped.
    void end_upgrade_early(const QString& title, const QString& text);
    // The image for the meter's model; none, after telling the operator, when there is none.
    std::optional<QString> chosen_image_path();
    struct CheckedImage {
        QString file_name;
        QByteArray bytes;
    };
    // The chosen image, read and checked; none, after telling the operator, when it cannot be sent.
    std::optional<CheckedImage> checked_image();
    // Whether the operator wants the meter upgraded with the image: nothing has been sent yet.
    bool operator_agrees(const QString& image_file_name);
    void report_transfer_progress(std::size_t bytes_sent, qint64 image_size);
    // A bootloader exchange: true when the meter acknowledged it.
    bool exchange_acknowledged(ByteView frame);
    // A bootloader command whose missing acknowledgement is counted.
    void exchange_bootloader_command(ByteView frame);

    Connect& link_;
    LinkState& state_;
    const LinkDevices& devices_;
    // The running value every image word is XORed with, and its step per word.
    std::uint64_t scrambleXor = 0;
    std::uint64_t scrambleIncrement = 0;
    // Counted for this upgrade; published when it completes.
    int unacknowledged_blocks_ = 0;
    int unacknowledged_commands_ = 0;
    // Why the transfer could not read the image.
    QString image_read_error_;
    // When the meter last acknowledged an exchange of the transfer under way; unset outside it.
    std::optional<LinkClock::Duration> last_acknowledgement_;
};

// The upgrade as the link runs it (LinkDevices::firmware_upgrade): one FirmwareUpgrade, run.
void run_firmware_upgrade(Connect& link);
