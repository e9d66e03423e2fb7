// The whole upgrade as a tick starts it, in virtual time: what reaches the meter, the progress
// values, and every way it can end.

#include "testbed/emulated_link.h"
#include "testbed/firmware_image.h"
#include "link/trace.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

const RecordedBox NOT_UPGRADE_CAPABLE{BoxKind::warning, "Notice", "This device is not field-upgrade capable."};
const RecordedBox BOOTLOADER_SILENT{
    BoxKind::warning, "Notice", "Turn off meter, then turn it on while holding CLEAR button"};

// Forwards to the emulated link's clock and notes the progress at every wait of the sequence, so
// the 99 before the last pause is seen too.
class ProgressSamplingClock final : public LinkClock {
public:
    ProgressSamplingClock(VirtualClock& clock, const LinkState& state, std::vector<int>& samples)
        : clock_(clock)
        , state_(state)
        , samples_(samples)
    {
    }
    Duration elapsed() const override { return clock_.elapsed(); }
    void sleep_for(Duration duration) override
    {
        samples_.push_back(state_.firmware_update_progress);
        clock_.sleep_for(duration);
    }
    QDateTime local_now() const override { return clock_.local_now(); }

private:
    VirtualClock& clock_;
    const LinkState& state_;
    std::vector<int>& samples_;
};

struct Upgrade : testing::Test {
    EmulatedLink emulated;
    QTemporaryDir firmware;
    std::vector<int> progress;  // sampled at each trace line and wait, then at the end
    std::vector<std::string> trace;
    ProgressSamplingClock clock{emulated.clock, emulated.state, progress};

    void SetUp() override
    {
        set_trace_sink([this](std::string_view line) {
            trace.emplace_back(line);
            progress.push_back(emulated.state.firmware_update_progress);
        });
    }
    void TearDown() override { set_trace_sink({}); }

    Connect& start(const QString& chosen_image = {})
    {
        LinkDevices devices = emulated.devices();
        devices.clock = &clock;
        devices.firmware_folder = firmware.path();
        devices.firmware_image = chosen_image;
        emulated.link.emplace(emulated.state, devices);
        return *emulated.link;
    }
    Bytes put_image(const char* name, std::size_t size)
    {
        const Bytes image = made_up_image(size);
        write_image_file(firmware.filePath(name), image);
        return image;
    }
    // Raises the request as the window does and lets the next tick start the worker.
    void run_upgrade()
    {
        emulated.state.firmware_update_progress = 0;
        emulated.state.request_firmware_update_flag = true;
        emulated.tick();
        EXPECT_FALSE(emulated.state.request_firmware_update_flag);
        emulated.link->wait_for_upgrade_worker();
        progress.push_back(emulated.state.firmware_update_progress);
    }
    // Each value once, in the order first seen.
    std::vector<int> progress_steps() const
    {
        std::vector<int> steps;
        for (int value : progress)
            if (steps.empty() || steps.back() != value)
                steps.push_back(value);
        return steps;
    }
    bool trace_holds(const std::string& line) const
    {
        return std::find(trace.begin(), trace.end(), line) != trace.end();
    }
    // What the host wrote once the upgrade's own model request had gone out.
    std::vector<Bytes> writes_after_model_request() const
    {
        auto writes = emulated.ports.writes();
        const auto model_request = std::find(writes.begin(), writes.end(), request_info_msg);
        return model_request == writes.end() ? writes : std::vector<Bytes>(model_request + 1, writes.end());
    }
};

TEST_F(Upgrade, AKld540cTakesItsImageThroughTheWholeSequence)
{
    const Bytes image = put_image("KLD540C_3.16.bin", 8192);
    start();
    emulated.ports.clear_written();
    const auto before = emulated.clock.elapsed();
    run_upgrade();

    Bytes received = emulated.meter.received_image();
    ASSERT_EQ(received.size(), 8192u + 32u);
    EXPECT_TRUE(Bytes(received.begin(), received.begin() + 8192) == image);
    EXPECT_EQ(emulated.meter.mode(), MeterMode::application);
    EXPECT_EQ(progress_steps(), (std::vector<int>{0, 1, 2, 3, 12, 25, 38, 50, 62, 75, 88, 99, 98, 99, 100}));
    EXPECT_FALSE(emulated.state.kld540c_mismatch);
    EXPECT_FALSE(emulated.state.firmware_update_stopped);
    EXPECT_EQ(emulated.state.firmware_update_unacknowledged_blocks, 0);
    EXPECT_EQ(emulated.state.firmware_update_unacknowledged_commands, 0);
    EXPECT_EQ(emulated.state.model(), "KLD-540C");  // asked again once out of the bootloader
    EXPECT_TRUE(emulated.notices.boxes().empty());
    // The folders as the operator's system writes them: "C:\\…\\firmware" on Windows.
    EXPECT_TRUE(
        trace_holds("filename: " + QDir::toNativeSeparators(firmware.filePath("KLD540C_3.16.bin")).toStdString()));
    EXPECT_TRUE(trace_holds("path: " + QDir::toNativeSeparators(firmware.path()).toStdString()));
    for (const char* line : {"upgrade_firmware: enter_bootloader", "upgrade_firmware: erase_application",
             "erase completed", "upgrade_firmware: write_application", "write application completed",
             "upgrade_firmware: exit_bootloader", "exited bootloader"})
        EXPECT_TRUE(trace_holds(line)) << line;

    // The command into the bootloader gets no reply read, and the model request follows three
    // seconds of waits; the whole upgrade takes minutes of virtual time.
    const auto writes = emulated.ports.writes();
    const auto entry = std::find(writes.begin(), writes.end(), enter_bootloader_msg);
    ASSERT_NE(entry, writes.end());
    EXPECT_EQ(hex_string(entry[1]), "aa 55 20 09 4b 6c 44 20 62 4c 20 20 20 52 02");
    EXPECT_EQ(entry[2], request_info_msg);
    EXPECT_GE(emulated.clock.elapsed() - before, std::chrono::seconds(5));
}

TEST_F(Upgrade, AMeterInItsBootloaderOrAKld563cIsUpgradedToo)
{
    struct Case {
        MeterModel model;
        MeterMode mode;
        const char* image;
    };
    const Case cases[] = {
        {MeterModel::kld_540c, MeterMode::bootloader, "KLD540C_3.16.bin"},
        {MeterModel::kld_563c, MeterMode::application, "KLD563C_1.2.14.bin"},
        {MeterModel::kld_563c, MeterMode::bootloader, "KLD563C_1.2.14.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        emulated.link.reset();
        EmulatedLink other(c.model);
        other.meter.set_mode(c.mode);
        const Bytes image = made_up_image(4096 + 4);
        write_image_file(firmware.filePath(c.image), image);
        LinkDevices devices = other.devices();
        devices.firmware_folder = firmware.path();
        Connect& link = other.link.emplace(other.state, devices);
        other.ports.clear_written();
        other.notices.clear();  // a KLD-563C is announced as upgrade-only on connecting
        other.state.request_firmware_update_flag = true;
        other.tick();
        link.wait_for_upgrade_worker();

        EXPECT_EQ(other.ports.writes().at(1), enter_bootloader_msg);  // after the model request
        EXPECT_EQ(other.state.firmware_update_progress, 100);
        const Bytes received = other.meter.received_image();
        ASSERT_GE(received.size(), 4096u + 8u);
        EXPECT_TRUE(Bytes(received.begin(), received.begin() + 4096) == Bytes(image.begin(), image.begin() + 4096));
        EXPECT_TRUE(other.notices.boxes().empty());
        QFile::remove(firmware.filePath(c.image));
    }
}

TEST_F(Upgrade, EndsBeforeTheBootloaderLeaveTheMeterUntouchedAndSayWhy)
{
    struct Case {
        const char* what;
        std::function<void(Upgrade&)> arrange;
        const char* title;
        std::vector<const char*> text_holds;
    };
    const Case cases[] = {
        {"model unknown",
            [](Upgrade& u) {
                u.emulated.meter.set_identity(MeterMode::application, ModelFields::text("KLD-999X", "1.0"));
            },
            "Notice", {"no firmware upgrade for the model \"KLD-999X\"", "Nothing was changed"}},
        {"model empty",
            [](Upgrade& u) { u.emulated.meter.set_identity(MeterMode::application, ModelFields::text("", "")); },
            "Notice", {"for the model \"\"", "Nothing was changed"}},
        {"no image", [](Upgrade&) {}, "Firmware Upgrade Failed",
            {"KLD540C_3.16.bin does not exist", "Nothing was sent"}},
        {"empty image", [](Upgrade& u) { u.put_image("KLD540C_3.16.bin", 0); }, "Firmware Upgrade Failed",
            {"KLD540C_3.16.bin is empty"}},
        {"odd image", [](Upgrade& u) { u.put_image("KLD540C_3.16.bin", 8190); }, "Firmware Upgrade Failed",
            {"is 8190 bytes long, not a whole number of 4-byte units"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        emulated.link.reset();
        emulated.notices.clear();
        emulated.meter.set_identity(MeterMode::application, ModelFields::text("KLD-540C", "3.15"));
        c.arrange(*this);
        start();
        emulated.ports.clear_written();
        run_upgrade();

        const auto boxes = emulated.notices.boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, c.title);
        for (const char* part : c.text_holds)
            EXPECT_NE(boxes[0].text.find(part), std::string::npos) << boxes[0].text;
        EXPECT_TRUE(writes_after_model_request().empty());
        EXPECT_EQ(emulated.meter.mode(), MeterMode::application);
        EXPECT_TRUE(emulated.state.firmware_update_stopped);
        EXPECT_EQ(emulated.state.firmware_update_progress, 0);
        QFile::remove(firmware.filePath("KLD540C_3.16.bin"));
    }
}

TEST_F(Upgrade, AMeterThatDoesNotAnswerTheModelRequestIsNotUpgradeCapable)
{
    put_image("KLD540C_3.16.bin", 1024);
    start();
    emulated.meter.update_faults([](MeterFaults& f) { f.silent = true; });
    emulated.ports.clear_written();
    run_upgrade();

    EXPECT_EQ(emulated.notices.boxes(), std::vector<RecordedBox>{NOT_UPGRADE_CAPABLE});
    EXPECT_EQ(emulated.ports.writes(), std::vector<Bytes>{request_info_msg});
    EXPECT_TRUE(emulated.state.firmware_update_stopped);
    EXPECT_EQ(emulated.state.firmware_update_progress, 0);
}

TEST_F(Upgrade, ABootloaderThatDoesNotAnswerEndsTheUpgradeAtOne)
{
    put_image("KLD540C_3.16.bin", 1024);
    emulated.meter.update_faults([](MeterFaults& f) { f.bootloader_silent = true; });
    start();
    run_upgrade();

    EXPECT_EQ(emulated.notices.boxes(), std::vector<RecordedBox>{BOOTLOADER_SILENT});
    EXPECT_EQ(progress_steps(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(emulated.state.firmware_update_stopped);
    EXPECT_TRUE(emulated.state.model().isEmpty());
    const auto writes = writes_after_model_request();
    EXPECT_EQ(std::count(writes.begin(), writes.end(), enter_bootloader_msg), 1);
    EXPECT_EQ(std::count(writes.begin(), writes.end(), erase_application_msg), 0);
}

TEST_F(Upgrade, MissingAcknowledgementsAreCountedAndDoNotStopTheUpgrade)
{
    const Bytes image = put_image("KLD540C_3.16.bin", 2048);
    start();
    emulated.meter.update_faults([](MeterFaults& f) { f.acknowledge_none_of_every = 2; });
    run_upgrade();

    EXPECT_EQ(emulated.state.firmware_update_progress, 100);
    EXPECT_FALSE(emulated.state.firmware_update_stopped);
    // In the order sent: the displays "KlD bL" and "ErASE", the erase, the display "FLASH 000",
    // the scramble pair, 32 blocks, a progress display, 32 blocks, a progress display, the last
    // block, the exit. Every second one goes unacknowledged: 33 of the 65 blocks, and the
    // displays "ErASE", "FLASH 000" and the first progress.
    EXPECT_EQ(emulated.state.firmware_update_unacknowledged_blocks, 33);
    EXPECT_EQ(emulated.state.firmware_update_unacknowledged_commands, 3);
    const Bytes received = emulated.meter.received_image();
    EXPECT_TRUE(Bytes(received.begin(), received.begin() + 2048) == image);
    EXPECT_TRUE(emulated.notices.boxes().empty());
}

TEST_F(Upgrade, AMeterThatStopsAnsweringAfterTheEraseEndsTheTransferWithinFifteenSeconds)
{
    put_image("KLD540C_3.16.bin", 107464);
    std::optional<LinkClock::Duration> silent_from;
    set_trace_sink([&](std::string_view line) {
        if (line == "erase completed") {
            emulated.meter.update_faults([](MeterFaults& f) { f.bootloader_silent = true; });
            silent_from = emulated.clock.elapsed();
        }
    });
    start();
    run_upgrade();

    ASSERT_TRUE(silent_from);
    EXPECT_LE(emulated.clock.elapsed() - *silent_from, LinkClock::Duration{15000});
    EXPECT_TRUE(emulated.state.firmware_update_stopped);
    EXPECT_FALSE(emulated.link->upgrade_worker_running());
    const auto boxes = emulated.notices.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Firmware Upgrade Failed");
    EXPECT_NE(boxes[0].text.find("the meter acknowledged nothing for 10 s"), std::string::npos) << boxes[0].text;
    EXPECT_NE(
        boxes[0].text.find("turn it on while holding CLEAR button, and run Firmware Upgrade again"), std::string::npos)
        << boxes[0].text;
}

TEST_F(Upgrade, APortErrorMidTransferEndsTheWorkerAndSaysTheFirmwareIsIncomplete)
{
    put_image("KLD540C_3.16.bin", 8192);
    start();
    emulated.meter.update_faults([](MeterFaults& f) { f.vanish_after_bytes = 300; });
    run_upgrade();

    EXPECT_FALSE(emulated.link->upgrade_worker_running());
    EXPECT_TRUE(emulated.state.firmware_update_stopped);
    EXPECT_FALSE(emulated.state.connection);
    const auto boxes = emulated.notices.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Firmware Upgrade Failed");
    EXPECT_NE(boxes[0].text.find("The link to the meter was lost"), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("not been completely written"), std::string::npos) << boxes[0].text;

    // The monitor goes on: with the adapter back it connects again, although the ticks during
    // the upgrade, seeing only the adapter listed, left the link marked connected.
    emulated.ports.plug();
    emulated.meter.set_faults({});
    emulated.meter.set_mode(MeterMode::application);
    emulated.state.connection = true;
    emulated.ports.clear_written();
    emulated.tick();
    EXPECT_TRUE(emulated.state.connection);
    ASSERT_FALSE(emulated.ports.writes().empty());
    EXPECT_EQ(emulated.ports.writes().front(), request_ack_msg);
}

TEST_F(Upgrade, AModelThatIsNotValidTextEndsTheUpgradeWithANotice)
{
    put_image("KLD540C_3.16.bin", 1024);
    start();
    emulated.meter.set_identity(MeterMode::application, ModelFields{{'K', 'L', 'D', 0xC3, 0x28}, {'1'}});
    emulated.ports.clear_written();
    run_upgrade();

    const auto boxes = emulated.notices.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("not valid UTF-8"), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("Nothing was changed"), std::string::npos) << boxes[0].text;
    EXPECT_TRUE(emulated.state.firmware_update_stopped);
    EXPECT_TRUE(writes_after_model_request().empty());
}

TEST_F(Upgrade, AnImageTheOperatorChoseIsSentInsteadOfTheOneForTheModel)
{
    put_image("KLD540C_3.16.bin", 1024);
    const QString chosen = firmware.filePath("chosen.bin");
    const Bytes image = made_up_image(512, 7);
    write_image_file(chosen, image);
    start(chosen);
    run_upgrade();

    EXPECT_EQ(emulated.state.firmware_update_progress, 100);
    const Bytes received = emulated.meter.received_image();
    EXPECT_TRUE(Bytes(received.begin(), received.begin() + 512) == image);
}

}

// The meter starts its new firmware by itself: the link asks it who it is now and carries on,
// streaming again if streaming was on, and downloading on request, without a restart.
TEST_F(Upgrade, TheLinkCarriesOnWithTheNewFirmware)
{
    emulated.meter.set_newer_firmware(put_image("KLD540C_3.16.bin", 1024), "3.16");
    emulated.meter.add_measurements({{DateTime{2026, 6, 1, 10, 0, 0}, 1.0e5, 15, 6}});
    start();
    emulated.state.acquire_single_data_points_flag = true;
    emulated.tick();
    run_upgrade();
    ASSERT_EQ(emulated.state.firmware_update_progress, 100);

    emulated.tick();
    EXPECT_EQ(emulated.state.identity().model.toStdString(), "KLD-540C");
    EXPECT_EQ(emulated.state.identity().version.toStdString(), "3.16");
    EXPECT_TRUE(emulated.state.connection);
    EXPECT_FALSE(emulated.state.meter_in_bootloader);

    emulated.ports.clear_written();
    for (int k = 0; k < 20 && !emulated.state.data_available_flag; ++k)
        emulated.tick();
    EXPECT_TRUE(emulated.state.data_available_flag) << "streaming resumed";
    emulated.state.take_batch();

    emulated.state.acquire_single_data_points_flag = false;
    emulated.state.acquire_bulk_data_flag = true;
    emulated.tick();
    EXPECT_FALSE(emulated.state.take_batch().empty()) << "the download works";
    EXPECT_TRUE(emulated.notices.boxes().empty());
}

// Nothing but the model request reaches the meter until the operator says yes to a question that
// names the meter and the image; Return says no.
TEST_F(Upgrade, AsksFirstNamingTheMeterAndTheImageAndNoLeavesTheMeterAlone)
{
    struct Case {
        const char* name;
        MeterMode mode;
        const char* image;
        const char* question;
    };
    const std::string tail = " Its firmware is erased first, and the meter must stay connected for about 3 minutes "
                             "until the new one is written.";
    const Case cases[] = {
        {"the image for the model", MeterMode::application, "",
            "Upgrade the KLD-540C from 3.15 to 3.16 (KLD540C_3.16.bin)?"},
        {"an image the operator chose", MeterMode::application, "made-up.bin",
            "Upgrade the KLD-540C from 3.15 with made-up.bin?"},
        {"a meter in its bootloader", MeterMode::bootloader, "",
            "Write 3.16 (KLD540C_3.16.bin) into the KLD540CL, which waits in its bootloader?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emulated.notices.clear();
        emulated.notices.answer_questions(false);
        emulated.meter.set_mode(c.mode);
        put_image("KLD540C_3.16.bin", 1024);
        put_image("made-up.bin", 1024);
        start(*c.image ? firmware.filePath(c.image) : QString());
        emulated.ports.clear_written();
        run_upgrade();

        EXPECT_EQ(emulated.notices.questions(),
            (std::vector<RecordedBox>{{BoxKind::information, "Firmware Upgrade", c.question + tail}}));
        EXPECT_EQ(emulated.notices.question_defaults(), std::vector<Answer>{Answer::no});
        EXPECT_TRUE(emulated.notices.boxes().empty());
        EXPECT_EQ(emulated.ports.writes(), std::vector<Bytes>{request_info_msg});
        EXPECT_EQ(emulated.meter.mode(), c.mode);
        EXPECT_TRUE(emulated.state.firmware_update_stopped);
        EXPECT_EQ(emulated.state.firmware_update_progress, 0);
    }
}
