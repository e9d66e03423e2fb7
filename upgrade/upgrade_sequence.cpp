// The upgrade's sequence, from identifying the meter to its application started again, and its
// early ends.

#include "upgrade/firmware_upgrade.h"
#include "upgrade/image_choice.h"
#include "upgrade/upgrade_steps.h"
#include "packaging/program_layout.h"
#include "link/adapter_latency.h"
#include "link/link_clock.h"
#include "link/model_info.h"
#include "link/notices.h"
#include "link/printable_text.h"
#include "link/trace.h"

#include <QDir>
#include <QFileInfo>

namespace {
// The meter needs this to leave its bootloader before the window says the upgrade is over.
constexpr LinkClock::Duration BOOTLOADER_EXIT{2000};

const char* const NOTICE_TITLE = "Notice";
const char* const FAILED_TITLE = "Firmware Upgrade Failed";
const char* const NOT_UPGRADE_CAPABLE = "This device is not field-upgrade capable.";
const char* const BOOTLOADER_SILENT = "Turn off meter, then turn it on while holding CLEAR button";

// What the operator should do after an early end depends on whether the meter's application was
// touched: before the erase nothing on the meter has changed.
QString advice_after(int progress, const QString& upgrade_command)
{
    if (progress < upgrade_step::IMAGE_CHOSEN)
        return QStringLiteral("Nothing was changed on the meter.");
    if (progress < upgrade_step::BOOTLOADER_ENTERED)
        return QStringLiteral("The meter's firmware is unchanged, but the meter may be waiting in its bootloader: "
                              "turn it off and on again.");
    return QStringLiteral("The meter's firmware has not been completely written: with the meter connected, turn it "
                          "off, then turn it on while holding CLEAR button, and run %1 again.")
        .arg(upgrade_command);
}

}

QString upgrade_question(const MeterIdentity& meter, const QString& image_file_name)
{
    const std::optional<QString> version = image_version(image_file_name);
    const QString image = version ? QStringLiteral("%1 (%2)").arg(*version, image_file_name) : image_file_name;
    const QString model = printable_text(meter.model);
    const QString question = is_bootloader_model(meter.model)
        ? QStringLiteral("Write %1 into the %2, which waits in its bootloader?").arg(image, model)
        : QStringLiteral("Upgrade the %1 from %2 %3 %4?")
              .arg(
                  model, printable_text(meter.version), version ? QStringLiteral("to") : QStringLiteral("with"), image);
    return question
        + QStringLiteral(" Its firmware is erased first, and the meter must stay connected for about 3 minutes "
                         "until the new one is written.");
}

FirmwareUpgrade::FirmwareUpgrade(Connect& link) : link_(link), state_(link.state()), devices_(link.devices()) {}

void run_firmware_upgrade(Connect& link) { FirmwareUpgrade(link).run(); }

void FirmwareUpgrade::run()
{
    try {
        upgrade_firmware();
    } catch (const SerialError& error) {
        trace_line(upgrade_trace, std::string("Firmware upgrade stopped by a port error: ") + error.what());
        const int progress = state_.firmware_update_progress;
        link_.close_port_quietly();
        state_.connection = false;
        end_upgrade_early(FAILED_TITLE,
            QStringLiteral("The link to the meter was lost during the firmware upgrade: %1\n%2")
                .arg(QString::fromStdString(error.what()), advice_after(progress, devices_.upgrade_command)));
    } catch (const std::exception& error) {
        trace_line(upgrade_trace, std::string("Firmware upgrade stopped: ") + error.what());
        end_upgrade_early(FAILED_TITLE,
            QStringLiteral("The firmware upgrade stopped: %1\n%2")
                .arg(QString::fromStdString(error.what()),
                    advice_after(state_.firmware_update_progress, devices_.upgrade_command)));
    }
}

void FirmwareUpgrade::end_upgrade_early(const QString& title, const QString& text)
{
    devices_.notices->show_box(BoxKind::warning, title, text);
    state_.firmware_update_stopped = true;
}

std::optional<QString> FirmwareUpgrade::chosen_image_path()
{
    trace_line(upgrade_trace, "os.cwd=" + QDir::toNativeSeparators(QDir::currentPath()).toStdString());
    const QString folder = devices_.firmware_folder.isEmpty() ? firmware_folder() : devices_.firmware_folder;
    trace_line(upgrade_trace, "path: " + QDir::toNativeSeparators(folder).toStdString());

    const QString current_model = state_.model();
    const auto name = image_name_for_model(current_model);
    if (!name) {
        end_upgrade_early(NOTICE_TITLE,
            QStringLiteral("There is no firmware upgrade for the model \"%1\" that this meter reports. "
                           "Nothing was changed on the meter.")
                .arg(printable_text(current_model)));
        return std::nullopt;
    }
    return devices_.firmware_image.isEmpty() ? image_path(folder, *name)
                                             : QDir::toNativeSeparators(devices_.firmware_image);
}

std::optional<FirmwareUpgrade::CheckedImage> FirmwareUpgrade::checked_image()
{
    const std::optional<QString> path = chosen_image_path();
    if (!path)
        return std::nullopt;
    trace_line(upgrade_trace, "filename: " + path->toStdString());
    FirmwareImage image = read_image(*path);
    if (!image.problem.isEmpty()) {
        end_upgrade_early(FAILED_TITLE,
            image.problem
                + QStringLiteral("\nNothing was sent to the meter: put the right image in place and run %1 again.")
                      .arg(devices_.upgrade_command));
        return std::nullopt;
    }
    return CheckedImage{QFileInfo(*path).fileName(), std::move(image.bytes)};
}

bool FirmwareUpgrade::operator_agrees(const QString& image_file_name)
{
    if (devices_.notices->ask_yes_no(QString::fromLatin1(UPGRADE_QUESTION_TITLE),
            upgrade_question(state_.identity(), image_file_name), Answer::no))
        return true;
    trace_line(upgrade_trace, "upgrade_firmware: the operator said no");
    state_.firmware_update_stopped = true;
    return false;
}

void FirmwareUpgrade::upgrade_firmware()
{
    unacknowledged_blocks_ = 0;
    unacknowledged_commands_ = 0;
    if (link_.request_model_info() == Outcome::fail) {
        end_upgrade_early(NOTICE_TITLE, NOT_UPGRADE_CAPABLE);
        return;
    }
    const std::optional<CheckedImage> image = checked_image();
    if (!image || !operator_agrees(image->file_name))
        return;
    // About 3,400 short acknowledgements: the adapter must not hold each one back.
    const AdapterLatencyLowered low_latency(devices_.usb_serial_devices, link_.port_name());

    state_.firmware_update_progress = upgrade_step::IMAGE_CHOSEN;
    trace_line(upgrade_trace, "upgrade_firmware: enter_bootloader");
    if (enter_bootloader() == Outcome::fail) {
        end_upgrade_early(NOTICE_TITLE, BOOTLOADER_SILENT);
        return;
    }
    state_.firmware_update_progress = upgrade_step::BOOTLOADER_ENTERED;
    trace_line(upgrade_trace, "upgrade_firmware: erase_application");
    erase_application();

    state_.firmware_update_progress = upgrade_step::ERASED;
    trace_line(upgrade_trace, "upgrade_firmware: write_application");
    if (write_application(image->bytes) == Outcome::fail) {
        end_upgrade_early(FAILED_TITLE,
            QStringLiteral("The firmware image could not be sent: %1\n%2")
                .arg(image_read_error_, advice_after(upgrade_step::ERASED, devices_.upgrade_command)));
        return;
    }
    state_.firmware_update_progress = upgrade_step::TRANSFERRED;
    trace_line(upgrade_trace, "upgrade_firmware: exit_bootloader");
    exit_bootloader();

    state_.firmware_update_unacknowledged_blocks = unacknowledged_blocks_;
    state_.firmware_update_unacknowledged_commands = unacknowledged_commands_;
    state_.firmware_update_progress = upgrade_step::EXIT_SENT;
    state_.kld540c_mismatch = true;
    devices_.clock->sleep_for(BOOTLOADER_EXIT);
    // Who the meter is now, for the closing box and the status line: its new version.
    link_.request_model_info();
    state_.firmware_update_progress = upgrade_step::COMPLETED;
    state_.kld540c_mismatch = false;
}
