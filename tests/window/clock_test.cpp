// The clock entries: the requests they raise and the boxes the intake shows for their results.

#include "tests/window/window_fixture.h"

#include <QAction>

#include <gtest/gtest.h>

namespace {

const QDateTime METER_TIME(QDate(2031, 12, 24), QTime(23, 59, 50));
// Stands for the time the meter's clock reply gave.
const std::string REPLY_TIME = "<reply time>";

// As the clock boxes show a time: the empty time-zone name leaves a final blank.
std::string clock_box_time(const QDateTime& time) { return time.toString("MM/dd/yyyy HH:mm:ss ").toStdString(); }

std::string reply_time(const LinkState& state)
{
    const DateTime t = state.returned_time().value();
    return clock_box_time(QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second)));
}

enum class Request { read, set };

struct Case {
    const char* name;
    Request request;
    MeterFaults faults;
    // What the window shows after the link's own boxes.
    std::vector<RecordedBox> window_boxes;
    // The date of the clock reply, when the reply is good: the meter's, or the computer's after a set.
    const char* reply_date = nullptr;
};

TEST(Clock, ResultBoxes)
{
    MeterFaults silent;
    silent.silent = true;
    MeterFaults corrupted;
    corrupted.clock_bad_checksum = true;
    MeterFaults short_reply;
    short_reply.clock_reply_length = 12;
    const Case cases[] = {
        {"read", Request::read, {},
            {{BoxKind::information, "Read KLD-540C Clock", "Success\nKLD-540C Clock Reads: " + REPLY_TIME}},
            "12/24/2031"},
        {"read from a silent meter", Request::read, silent, {}},
        {"read with a corrupted reply", Request::read, corrupted, {}},
        {"set", Request::set, {},
            {{BoxKind::information, "Reset KLD-540C Clock", "Success\nKLD-540C Clock Reset to: " + REPLY_TIME}},
            "03/09/2024"},
        {"set with a corrupted reply", Request::set, corrupted,
            {{BoxKind::error, "Reset KLD-540C Clock", "Failed to Reset the Clock"}}},
        {"set with a short reply", Request::set, short_reply, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f;
        f.meter.set_meter_time(METER_TIME);
        guiMain& w = f.start_program();
        f.meter.set_faults(c.faults);
        f.control<QAction>(c.request == Request::read ? "readClockEntry" : "setClockEntry")->trigger();
        EXPECT_EQ(f.root.cursor().shape(), Qt::WaitCursor);
        f.tick();
        const std::vector<RecordedBox> link_boxes = f.notices.boxes();
        w.insert_data();

        if (c.reply_date) {
            EXPECT_EQ(reply_time(f.state).substr(0, 10), c.reply_date);
        }
        std::vector<RecordedBox> expected = link_boxes;
        for (RecordedBox box : c.window_boxes) {
            if (const auto at = box.text.find(REPLY_TIME); at != std::string::npos)
                box.text.replace(at, REPLY_TIME.size(), reply_time(f.state));
            expected.push_back(box);
        }
        EXPECT_EQ(f.notices.boxes(), expected);
        EXPECT_FALSE(f.state.clock_read);
        EXPECT_FALSE(f.state.clock_reset);
        EXPECT_EQ(f.root.cursor().shape(), Qt::ArrowCursor);
        // Each result is reported once.
        w.insert_data();
        EXPECT_EQ(f.notices.boxes(), expected);
    }
}

TEST(Clock, TheSetQuestionShowsTheComputersTime)
{
    WindowFixture f;
    f.start_program();
    f.state.kld540c_not_responding = true;
    f.notices.answer_questions(false);
    QAction* set_clock = f.control<QAction>("setClockEntry");
    set_clock->trigger();

    EXPECT_EQ(f.notices.questions(),
        (std::vector<RecordedBox>{{BoxKind::information, "KLD-540C Clock",
            "The Current Date/Time is:  " + clock_box_time(f.clock.local_now())
                + "\nDo you want to reset the KLD-540C clock?"}}));
    // A no changes nothing, not even the cursor.
    EXPECT_FALSE(f.state.request_clock_reset_flag);
    EXPECT_TRUE(f.state.kld540c_not_responding);
    EXPECT_EQ(f.root.cursor().shape(), Qt::ArrowCursor);

    f.notices.answer_questions(true);
    set_clock->trigger();
    EXPECT_TRUE(f.state.request_clock_reset_flag);
    EXPECT_FALSE(f.state.kld540c_not_responding);
    EXPECT_EQ(f.root.cursor().shape(), Qt::WaitCursor);
}

}
