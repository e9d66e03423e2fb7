#pragma once
// The user's own office as processes: which user profile an office runs on, whether one runs on
// ours, and the office's own command line, which hands a request to the office already running on
// the profile and exits. The export never starts an office: a window-less one it started would
// stay behind, and an office of another profile is not the user's.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// NUL-separated entries, as in /proc/<pid>/cmdline and environ.
std::vector<std::string> entries_of(const std::filesystem::path& file);

// How a process's environment is read: a variable's value, or empty when unset.
using EnvironmentLookup = std::function<std::string(const std::string& name)>;

// The folder of the user profile an office works on, found as the office finds it: the
// UserInstallation setting (a file URL, or a path under $SYSUSERCONFIG) when given, else
// libreoffice/4 under $XDG_CONFIG_HOME or $HOME/.config.
std::string office_profile_folder(const std::string& user_installation, const EnvironmentLookup& environment);

// The profile the office of this process's environment works on.
std::string own_office_profile_folder();

// Whether an office of this user runs on `profile_folder`.
bool office_running_on_profile(const std::string& profile_folder);

// Runs the installed soffice with `arguments` and our environment, which passes them to the office
// running on our profile. Waits for it within `limit`, and no longer than `abandoned` stays false;
// then kills it with everything it started. Throws SpreadsheetError unless it ended with success.
void hand_to_running_office(
    const std::vector<std::string>& arguments, std::chrono::milliseconds limit, const std::function<bool()>& abandoned);
