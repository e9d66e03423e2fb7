// The link state between the window (or meterctl) and the link: a request never takes the answer
// to the one before it, and a batch is handed over whole, in order, never overwritten.

#include "link/link_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// The offset counts from 09:00:00 and must stay below 3600, because minutes are not carried into
// the hour. Offset 1199, the last one used below, is 09:19:59.
Measurement at_second(int second) { return {DateTime{2024, 3, 1, 9, second / 60, second % 60}, 1.0e5, 15, 6}; }

// Measurements one second apart, so the time alone tells the position of each in a longer run.
std::vector<Measurement> seconds(int first, int count)
{
    std::vector<Measurement> batch;
    for (int k = 0; k < count; ++k)
        batch.push_back(at_second(first + k));
    return batch;
}

TEST(LinkState, ARequestLowersTheAnswerLeftFromTheLastOne)
{
    // raise makes the request, raised reads its flag, and answered tells whether anything of an
    // earlier answer can still be seen. Both calls go through std::function, which also accepts a
    // pointer to a member function and applies it to the state.
    struct Case {
        const char* request;
        std::function<void(LinkState&)> raise;
        std::function<bool(LinkState&)> raised;
        std::function<bool(LinkState&)> answered;
    };
    const Case cases[] = {
        {"clock read", &LinkState::request_clock_read, [](LinkState& s) { return s.request_clock_read_flag.load(); },
            [](LinkState& s) { return s.take_clock_read_answer().has_value(); }},
        {"clock reset", &LinkState::request_clock_reset, [](LinkState& s) { return s.request_clock_reset_flag.load(); },
            [](LinkState& s) { return s.take_clock_reset_answer().has_value(); }},
        {"download", &LinkState::request_bulk_download, [](LinkState& s) { return s.acquire_bulk_data_flag.load(); },
            [](LinkState& s) { return s.kld540c_not_responding.load(); }},
        {"upgrade", &LinkState::request_firmware_update,
            [](LinkState& s) { return s.request_firmware_update_flag.load(); },
            [](LinkState& s) {
                // An upgrade leaves four values behind, and one that is not reset would be shown
                // as part of the new run, so a single leftover counts as an answer.
                const UpgradeReport report = s.upgrade_report();
                return report.stopped || report.progress != 0 || report.unacknowledged_blocks != 0
                    || report.unacknowledged_commands != 0;
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        // A new state for each case, since taking a clock answer uses it up and raising a request
        // changes the flags.
        LinkState state;
        // What the last request of each kind left behind.
        state.clock_read = state.clock_reset = true;
        // Shared by the different kinds of request; for a download it is the leftover that must be
        // lowered.
        state.kld540c_not_responding = true;
        state.firmware_update_stopped = true;
        state.firmware_update_progress = 45;
        state.firmware_update_unacknowledged_blocks = 2;
        state.firmware_update_unacknowledged_commands = 1;

        c.raise(state);

        EXPECT_TRUE(c.raised(state));
        EXPECT_FALSE(c.answered(state));
    }
}

TEST(LinkState, AClockAnswerIsTakenOnceWithTheTimeAndWhetherTheMeterAnswered)
{
    LinkState state;
    state.request_clock_read();
    EXPECT_FALSE(state.take_clock_read_answer()) << "no answer while the request waits";

    // The time goes in before the flag, because the flag is what makes the answer ready to be
    // taken.
    state.set_returned_time(DateTime{2024, 3, 1, 9, 30, 0});
    state.clock_read = true;
    const std::optional<ClockAnswer> answer = state.take_clock_read_answer();
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->not_responding);
    EXPECT_EQ(answer->time, (DateTime{2024, 3, 1, 9, 30, 0}));
    EXPECT_FALSE(state.take_clock_read_answer()) << "taken twice";

    state.request_clock_reset();
    // Set after the request, which stands for the link finding no meter while it serves this
    // request.
    state.kld540c_not_responding = true;
    state.clock_reset = true;
    const std::optional<ClockAnswer> failed = state.take_clock_reset_answer();
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->not_responding);
}

// The 1200 measurements must exceed MAX_BATCH, so that some are held back, and what is left must
// fit into one further batch. The second batch published is split wherever the first runs full.
TEST(LinkState, BatchesPublishedBeforeTheWindowTakesThemFollowInOrderUpToAFullBatch)
{
    LinkState state;
    EXPECT_TRUE(state.take_batch().empty());

    state.publish_batch(seconds(0, 600));
    state.publish_batch(seconds(600, 600));
    EXPECT_FALSE(state.batch_has_room());
    EXPECT_EQ(state.num_records, static_cast<int>(MAX_BATCH));

    // Taking the batch empties it and lowers the flag, but the held-back measurements move in only
    // when publish_held_back is called.
    const std::vector<Measurement> first = state.take_batch();
    EXPECT_FALSE(state.data_available_flag);
    ASSERT_EQ(first.size(), MAX_BATCH);
    EXPECT_EQ(first.front().date_time, at_second(0).date_time);
    EXPECT_EQ(first.back().date_time, at_second(static_cast<int>(MAX_BATCH) - 1).date_time);

    // What did not fit goes in on the link's next tick.
    state.publish_held_back();
    const std::vector<Measurement> rest = state.take_batch();
    ASSERT_EQ(rest.size(), 1200 - MAX_BATCH);
    // The rest has to begin right after the last measurement of the first batch, with no gap and
    // no repeat.
    EXPECT_EQ(rest.front().date_time, at_second(static_cast<int>(MAX_BATCH)).date_time);
    EXPECT_EQ(rest.back().date_time, at_second(1199).date_time);
    EXPECT_TRUE(state.batch_has_room());
}

TEST(LinkState, HoldingTheExchangesWaitsForTheOneOnTheLineAndLetsNoneBegin)
{
    using namespace std::chrono_literals;
    LinkState state;
    std::atomic<bool> on_the_line{false};
    std::atomic<bool> reply_read{false};
    // Plays the link with an exchange of 300 ms. The lock is a local, so it is released only after
    // reply_read has been set. The checks below are EXPECT and not ASSERT, because returning early
    // with a thread still joinable would terminate the program.
    std::thread link([&] {
        const auto exchange = state.exchange_on_the_line();
        on_the_line = true;
        std::this_thread::sleep_for(300ms);
        reply_read = true;
    });
    // Without this wait the hold could come before the exchange has begun and succeed at once.
    while (!on_the_line)
        std::this_thread::yield();
    // 10 ms is far shorter than the exchange, so the attempt must time out and return a lock that
    // owns nothing.
    EXPECT_FALSE(state.hold_exchanges(10ms).owns_lock()) << "held in the middle of an exchange";

    // The 5 s are an upper limit; the call returns as soon as the exchange ends.
    std::unique_lock held = state.hold_exchanges(5s);
    EXPECT_TRUE(held.owns_lock());
    EXPECT_TRUE(reply_read) << "held before the exchange on the line had ended";
    link.join();

    std::atomic<bool> began{false};
    std::thread next([&] {
        const auto exchange = state.exchange_on_the_line();
        began = true;
    });
    // Gives the new thread time to reach the lock, so that began staying false means it was
    // blocked and not merely slow to start.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(began) << "an exchange began while the exchanges were held";
    // Must come before join(), since the thread cannot finish while the exchanges are held and the
    // test would hang.
    held.unlock();
    next.join();
    EXPECT_TRUE(began);
}

}
