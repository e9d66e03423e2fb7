#pragma once
// After an upgrade the meter leaves its bootloader and starts the new application, which takes a
// moment. meterctl calls the upgrade done only once the application answers the handshake and
// the model request again, on a new session, as a script's next command would meet it.

#include "link/link_state.h"

#include <QString>

#include <chrono>
#include <optional>
#include <string>

// How long the meter's application may take to answer after the command out of the bootloader.
inline constexpr std::chrono::seconds APPLICATION_ANSWER_LIMIT{60};
// The pause between two tries within that time.
inline constexpr std::chrono::seconds APPLICATION_ANSWER_RETRY{1};

struct ApplicationAnswer {
    // What the application reported; empty when it did not answer in time.
    std::optional<MeterIdentity> identity;
    // Why the last try failed, in words for the operator.
    std::string last_problem;
};

// Opens a new session on `port_name` every APPLICATION_ANSWER_RETRY until a meter answers both
// requests with a model that is not a bootloader's (a meter that still reports one has not started
// its application), or until `limit` has passed. The boxes of the failed tries are expected while the meter restarts,
// so they are not shown; the last cause is returned instead.
ApplicationAnswer wait_for_application(const QString& port_name, std::chrono::seconds limit = APPLICATION_ANSWER_LIMIT);
