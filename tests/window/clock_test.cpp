// The clock entries: the requests they raise and the boxes the intake shows for their results.

#include "tests/window/window_fixture.h"

#include <gtest/gtest.h>

#include <QAction>

namespace {

// The meter's clock; the computer's is the virtual clock's, 14:05:30 on 9 March 2024 at the start.
// The link's tick takes a second before the meter answers. A box shows a time with a final blank,
// where the empty time-zone name stands.
const QDateTime METER_TIME(QDate(2031, 12, 24), QTime(23, 59, 50));

const RecordedBox NOT_RESPONDING{BoxKind::information, "Error", "KLD-540C is not responding"};

enum class Request { read, set };

struct Case {
    const char* name;
    Request request;
    MeterFaults faults;
    // Every box shown, the link's and then the window's.
    std::vector<RecordedBox> boxes;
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
            {{BoxKind::information, "Read KLD-540C Clock", "Success\nKLD-540C Clock Reads: 12/24/2031 23:59:51 "}}},
        {"read from a silent meter", Request::read, silent, {NOT_RESPONDING}},
        {"read with a corrupted reply", Request::read, corrupted,
            {{BoxKind::information, "Error", "KLD-540C returned corrupted data.  Try resetting the clock"}}},
        // The meter is set to the computer's time.
        {"set", Request::set, {},
            {{BoxKind::information, "Reset KLD-540C Clock", "Success\nKLD-540C Clock Reset to: 03/09/2024 14:05:31 "}}},
        {"set with a corrupted reply", Request::set, corrupted,
            {{BoxKind::information, "Error", "KLD-540C returned corrupted data.  Try resetting the KLD-540C"},
                {BoxKind::error, "Reset KLD-540C Clock", "Failed to Reset the Clock"}}},
        {"set with a short reply", Request::set, short_reply, {NOT_RESPONDING}},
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
        w.insert_data();

        EXPECT_EQ(f.notices.boxes(), c.boxes);
        EXPECT_FALSE(f.state.clock_read);
        EXPECT_FALSE(f.state.clock_reset);
        EXPECT_EQ(f.root.cursor().shape(), Qt::ArrowCursor);
        // Each result is reported once.
        w.insert_data();
        EXPECT_EQ(f.notices.boxes(), c.boxes);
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
            "The Current Date/Time is:  03/09/2024 14:05:30 \nDo you want to reset the KLD-540C clock?"}}));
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
