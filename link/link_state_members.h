#pragma once
// Every process-wide member of the link state with its starting value, in one table.
// `Connect::reset_link_state` walks it, and a test holds it against the members `Connect`
// declares, so a member added to the class without a row here is noticed.

#include "link/uploadData.h"

#include <atomic>
#include <tuple>

// Atomics start from a plain value; every other member from its own type.
template <typename Member>
struct StartValue {
    using type = Member;
};
template <typename Value>
struct StartValue<std::atomic<Value>> {
    using type = Value;
};

template <typename Member>
struct LinkStateMember {
    const char* name;
    Member* member;
    // Value-initialised unless the row says otherwise: false, 0, empty, tables all zero, unset.
    typename StartValue<Member>::type start{};
};
template <typename Member>
LinkStateMember(const char*, Member*) -> LinkStateMember<Member>;
template <typename Member, typename Value>
LinkStateMember(const char*, Member*, Value) -> LinkStateMember<Member>;

inline const auto LINK_STATE_MEMBERS = std::tuple{
    LinkStateMember{"acquire_single_data_points_flag", &Connect::acquire_single_data_points_flag},
    LinkStateMember{"acquire_bulk_data_flag", &Connect::acquire_bulk_data_flag},
    LinkStateMember{"request_clock_reset_flag", &Connect::request_clock_reset_flag},
    LinkStateMember{"request_clock_read_flag", &Connect::request_clock_read_flag},
    LinkStateMember{"request_firmware_update_flag", &Connect::request_firmware_update_flag},
    LinkStateMember{"exit", &Connect::exit},
    LinkStateMember{"data_available_flag", &Connect::data_available_flag},
    LinkStateMember{"no_good_records_flag", &Connect::no_good_records_flag},
    LinkStateMember{"num_records", &Connect::num_records},
    LinkStateMember{"bulk_records_received", &Connect::bulk_records_received},
    LinkStateMember{"date_time_list", &Connect::date_time_list},
    LinkStateMember{"resistance_list", &Connect::resistance_list},
    LinkStateMember{"period_list", &Connect::period_list},
    LinkStateMember{"voltage_list", &Connect::voltage_list},
    LinkStateMember{"clock_read", &Connect::clock_read},
    LinkStateMember{"clock_reset", &Connect::clock_reset},
    LinkStateMember{"returned_time", &Connect::returned_time},
    LinkStateMember{"kld540c_not_responding", &Connect::kld540c_not_responding},
    LinkStateMember{"firmware_update_progress", &Connect::firmware_update_progress},
    LinkStateMember{"firmware_update_stopped", &Connect::firmware_update_stopped},
    LinkStateMember{"firmware_update_unacknowledged_blocks", &Connect::firmware_update_unacknowledged_blocks},
    LinkStateMember{"firmware_update_unacknowledged_commands", &Connect::firmware_update_unacknowledged_commands},
    LinkStateMember{"connection", &Connect::connection},
    LinkStateMember{"kld540c_mismatch", &Connect::kld540c_mismatch, true},
    LinkStateMember{"kld540c_connected", &Connect::kld540c_connected},
    LinkStateMember{"model", &Connect::model},
    LinkStateMember{"version", &Connect::version},
    LinkStateMember{"meter_in_bootloader", &Connect::meter_in_bootloader},
};

// Stores a value of the row's start type into its member, atomic or not.
template <typename Value>
void store_member(std::atomic<Value>& member, Value value)
{
    member.store(value);
}
template <typename Member>
void store_member(Member& member, const Member& value)
{
    member = value;
}

// The lock guards the state; it is not part of it and has no value to reset.
inline constexpr const char* LINK_STATE_LOCK_NAME = "link_state_lock";
