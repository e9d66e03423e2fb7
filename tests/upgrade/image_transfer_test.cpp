// The image transfer against the emulated meter's bootloader, in virtual time: the words read
// from the file, their scrambling, the blocks and the progress reports.

#include "testbed/emulated_link.h"
#include "testbed/firmware_image.h"
#include "upgrade/bootloader_frames.h"
#include "upgrade/firmware_upgrade.h"
#include "upgrade/scramble_pair.h"
#include "link/trace.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>

#include <optional>
#include <string>
#include <vector>

namespace {

std::vector<Bytes> frames_with_id(const std::vector<Bytes>& writes, std::uint8_t id)
{
    std::vector<Bytes> frames;
    for (const Bytes& frame : writes)
        if (frame.size() > frame_offset::ID && frame[frame_offset::ID] == id)
            frames.push_back(frame);
    return frames;
}

// The nine characters of each display request, in the order sent.
std::vector<std::string> display_texts(const std::vector<Bytes>& writes)
{
    std::vector<std::string> texts;
    for (const Bytes& frame : frames_with_id(writes, WRITE_DISPLAY_ID))
        texts.emplace_back(frame.begin() + display_offset::LARGE, frame.begin() + display_offset::CHECKSUM);
    return texts;
}

std::uint64_t sent_word(const Bytes& frame, std::size_t index)
{
    return read_le(ByteView(frame).subspan(application_data_offset::WORDS + index * WORD_SIZE, WORD_SIZE));
}

struct Transfer : testing::Test {
    EmulatedLink emulated;
    QTemporaryDir folder;
    std::vector<std::string> trace;
    std::optional<FirmwareUpgrade> upgrade;

    void SetUp() override
    {
        set_trace_sink([this](std::string_view line) { trace.emplace_back(line); });
        emulated.meter.set_mode(MeterMode::bootloader);
        emulated.start();
        upgrade.emplace(*emulated.link);
        emulated.ports.clear_written();
    }
    void TearDown() override { set_trace_sink({}); }

    static QByteArray image_bytes(const Bytes& image)
    {
        return QByteArray(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size()));
    }
    std::vector<std::string> progress_lines() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : trace)
            if (line.starts_with("upgrade_firmware: write_application "))
                lines.push_back(line.substr(std::string("upgrade_firmware: write_application ").size()));
        return lines;
    }
};

TEST_F(Transfer, WordsAreReadByHowManyBytesTheFileStillHolds)
{
    struct Case {
        Bytes file;
        std::uint64_t word;
        bool end;
        const char* trace;  // null: none
    };
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 0x0807060504030201, false, nullptr},
        {{0xA1, 0xB2, 0xC3, 0xD4}, 0xD4C3B2A100000000, true, nullptr},
        {{}, 0, true, nullptr},
        {{1, 2, 3, 4, 5}, 0, true, "len(a)=5"},
        {{1, 2}, 0, true, "len(a)=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex_string(c.file));
        trace.clear();
        QByteArray bytes(reinterpret_cast<const char*>(c.file.data()), static_cast<qsizetype>(c.file.size()));
        QBuffer file(&bytes);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto [word, end] = upgrade->read_value(file);
        EXPECT_EQ(word, c.word);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(trace, c.trace ? std::vector<std::string>{c.trace} : std::vector<std::string>{});
    }
}

TEST_F(Transfer, EveryWordIsXoredWithARunningValueThatRestartsForEachTransfer)
{
    // Nine words: two whole blocks, then one word and three zero words in the last block.
    const Bytes image = made_up_image(72);
    const QByteArray bytes = image_bytes(image);
    for (int transfer = 1; transfer <= 2; ++transfer) {
        SCOPED_TRACE("transfer " + std::to_string(transfer));
        emulated.ports.clear_written();
        ASSERT_EQ(upgrade->write_application(bytes), Outcome::pass);

        const auto blocks = frames_with_id(emulated.ports.writes(), WRITE_APPLICATION_ID);
        ASSERT_EQ(blocks.size(), 3u);
        for (std::size_t k = 0; k < 12; ++k) {
            const std::uint64_t word = k < 9 ? read_le(ByteView(image).subspan(k * 8, 8)) : 0;
            const std::uint64_t running = INITIAL_SCRAMBLE_VALUE + k * std::uint64_t{SCRAMBLE_STEP};
            EXPECT_EQ(sent_word(blocks[k / 4], k % 4), word ^ running) << "word " << k;
        }
        EXPECT_EQ(emulated.meter.scramble_pair()->initial, INITIAL_SCRAMBLE_VALUE);
        EXPECT_EQ(emulated.meter.scramble_pair()->step, SCRAMBLE_STEP);
    }
}

TEST_F(Transfer, ProgressIsReportedEvery1024BytesOnTheDisplayAndClampedForTheWindow)
{
    trace.clear();
    ASSERT_EQ(upgrade->write_application(image_bytes(made_up_image(8192))), Outcome::pass);

    EXPECT_EQ(frames_with_id(emulated.ports.writes(), WRITE_APPLICATION_ID).size(), 257u);
    EXPECT_EQ(display_texts(emulated.ports.writes()),
        (std::vector<std::string>{"FLASH 000", "FLASH 012", "FLASH 025", "FLASH 038", "FLASH 050", "FLASH 062",
            "FLASH 075", "FLASH 088", "FLASH 100"}));
    EXPECT_EQ(progress_lines(), (std::vector<std::string>{"12", "25", "38", "50", "62", "75", "88", "99"}));
    EXPECT_EQ(emulated.state.firmware_update_progress, 99);
    EXPECT_EQ(trace.front(), "write_application");
    EXPECT_EQ(trace.back(), "write application completed");
}

TEST_F(Transfer, BothImageSizesGoOutWhole)
{
    struct Case {
        std::size_t size;
        std::size_t blocks;
        std::size_t reports;
        const char* last_display;
    };
    const Case cases[] = {{107464, 3359, 104, "FLASH 099"}, {108556, 3393, 106, "FLASH 100"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        upgrade->erase_application();
        emulated.ports.clear_written();
        trace.clear();
        const Bytes image = made_up_image(c.size);
        ASSERT_EQ(upgrade->write_application(image_bytes(image)), Outcome::pass);

        EXPECT_EQ(frames_with_id(emulated.ports.writes(), WRITE_APPLICATION_ID).size(), c.blocks);
        const auto texts = display_texts(emulated.ports.writes());
        ASSERT_EQ(texts.size(), c.reports + 1);
        EXPECT_EQ(texts[1], "FLASH 001");
        EXPECT_EQ(texts[2], "FLASH 002");
        EXPECT_EQ(texts.back(), c.last_display);
        const auto progress = progress_lines();
        ASSERT_EQ(progress.size(), c.reports);
        EXPECT_EQ(progress[0], "3");
        EXPECT_EQ(progress[1], "3");
        EXPECT_EQ(progress.back(), "99");

        // What the meter unscrambled: the image, a 4-byte tail in the upper half of its word,
        // then the zero words that fill the last block.
        Bytes expected(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(c.size / 8 * 8));
        if (c.size % 8 == 4) {
            expected.insert(expected.end(), 4, 0);
            expected.insert(expected.end(), image.end() - 4, image.end());
        }
        expected.resize(c.blocks * BLOCK_SIZE, 0);
        EXPECT_TRUE(emulated.meter.received_image() == expected);
    }
}

}
