// The wait for the meter's application after an upgrade, against the emulated meter behind a
// pseudo-terminal, with the real serial code.

#include "tools/application_answer.h"
#include "emulator/meter_emulator.h"
#include "emulator/pty_meter.h"
#include "link/trace.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {
using namespace std::chrono_literals;

const QDateTime HOST_TIME(QDate(2024, 3, 9), QTime(14, 5, 30));

TEST(ApplicationAnswer, waits_until_the_meter_answers_from_its_application)
{
    struct Case {
        const char* meter;
        std::function<void(MeterEmulator&)> prepare;
        // When the meter starts its application, counted from the start of the wait; none for never.
        std::optional<std::chrono::milliseconds> application_starts;
        std::chrono::seconds limit;
        bool answered;
        std::string last_problem_holds;
    };
    const auto in_bootloader = [](MeterEmulator& meter) { meter.set_mode(MeterMode::bootloader); };
    const Case cases[] = {
        {"application answers at once", [](MeterEmulator&) {}, {}, 5s, true, ""},
        {"application starts while the wait goes on", in_bootloader, 1500ms, 10s, true, ""},
        {"still in its bootloader when the time is up", in_bootloader, {}, 2s, false, "bootloader"},
        {"a meter whose model field is empty",
            [](MeterEmulator& meter) {
                meter.set_identity(MeterMode::application, {{}, {'3'}});
            },
            {}, 1s, false, "empty model field"},
    };
    set_trace_sink([](std::string_view) {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meter);
        MeterEmulator meter(MeterModel::kld_540c, [] { return HOST_TIME; });
        c.prepare(meter);
        PtyMeter pty(meter);
        std::thread restart;
        if (c.application_starts)
            restart = std::thread([&meter, after = *c.application_starts] {
                std::this_thread::sleep_for(after);
                meter.set_mode(MeterMode::application);
            });

        const ApplicationAnswer answer = wait_for_application(pty.slave_path(), c.limit);

        if (restart.joinable())
            restart.join();
        ASSERT_EQ(answer.identity.has_value(), c.answered) << answer.last_problem;
        if (c.answered) {
            EXPECT_EQ(answer.identity->model, "KLD-540C");
            EXPECT_EQ(answer.identity->version, "3.15");
        } else {
            EXPECT_NE(answer.last_problem.find(c.last_problem_holds), std::string::npos) << answer.last_problem;
        }
    }
    set_trace_sink({});
}
}
