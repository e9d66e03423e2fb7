#include "tools/application_answer.h"

#include "tools/meter_session.h"
#include "link/model_info.h"
#include "link/notices.h"

#include <thread>

namespace {
class UnshownNotices final : public Notices {
public:
    void show_box(BoxKind, const QString&, const QString&) override {}
    bool ask_yes_no(const QString&, const QString&, Answer) override { return true; }
};

// One try on a session of its own, closed again before the next.
ApplicationAnswer try_once(const QString& port_name)
{
    UnshownNotices notices;
    try {
        LinkState state;
        MeterSession session(port_name, state, notices);
        const std::string& problem = session.link().attempt_problem();
        if (!session.connected() || !problem.empty())
            return {std::nullopt, problem.empty() ? "the meter did not answer the handshake" : problem};
        MeterIdentity identity = state.identity();
        if (identity.model.isEmpty())
            return {std::nullopt, "the meter answered the model request with an empty model field"};
        if (is_bootloader_model(identity.model))
            return {std::nullopt, "the meter still answers from its bootloader"};
        return {std::move(identity), {}};
    } catch (const std::exception& error) {
        return {std::nullopt, error.what()};
    }
}
}

ApplicationAnswer wait_for_application(const QString& port_name, std::chrono::seconds limit)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + limit;
    for (;;) {
        ApplicationAnswer answer = try_once(port_name);
        if (answer.identity || Clock::now() + APPLICATION_ANSWER_RETRY > deadline)
            return answer;
        std::this_thread::sleep_for(APPLICATION_ANSWER_RETRY);
    }
}
