/*
 * Tells whether this user has an office running on a given profile folder, and passes arguments to
 * LibreOffice through its starter program. Profile folders are compared as text, so the caller's
 * own folder and the one worked out for each running process both go through
 * office_profile_folder, each with its own environment. Running processes are found by reading
 * /proc, which leaves the office itself untouched. The hand-over is a separate step that does not
 * check for a running office, and it blocks its caller until the starter ends, the time limit
 * passes or the caller gives up.
 */
#include "export/calc/office_process.h"

#include "export/spreadsheet_error.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <spawn.h>
#include <string_view>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {
// The office's own process; soffice and oosplash only start it.
const std::string OFFICE_PROGRAM = "soffice.bin";
const std::string PROFILE_OPTION = "-env:UserInstallation=";
const std::string CONFIG_VARIABLE = "$SYSUSERCONFIG";
const std::string FILE_URL = "file://";
constexpr auto WAIT_STEP = std::chrono::milliseconds(20);

bool is_folder(const std::string& path)
{
    // With an error code passed in, a path that cannot be examined counts as no folder instead of
    // throwing.
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

// As the office's runtime has it: an unset, empty or missing folder does not count.
std::string config_folder(const EnvironmentLookup& environment)
{
    if (const auto config = environment("XDG_CONFIG_HOME"); is_folder(config))
        return config;
    if (const auto home = environment("HOME"); is_folder(home))
        return home + "/.config";
    const passwd* user = ::getpwuid(::getuid());
    return std::string(user ? user->pw_dir : "") + "/.config";
}

// Turns %XX escapes into bytes: "a%20b" becomes "a b", since hexadecimal 20 is 32, a space. An
// incomplete or non-hexadecimal escape such as "%2" or "%zz" is kept as it stands, so std::stoi
// only ever sees two hex digits and cannot throw.
std::string decoded_url_path(std::string_view url)
{
    std::string path;
    for (std::size_t at = 0; at < url.size(); ++at) {
        if (url[at] == '%' && at + 2 < url.size() && std::isxdigit(static_cast<unsigned char>(url[at + 1]))
            && std::isxdigit(static_cast<unsigned char>(url[at + 2]))) {
            path += static_cast<char>(std::stoi(std::string(url.substr(at + 1, 2)), nullptr, 16));
            at += 2;
        } else {
            path += url[at];
        }
    }
    return path;
}

// The returned function holds its own copy of the variables, so it may outlive the list passed in.
// The '=' must follow the name directly, so that HOME does not match HOMEPAGE=x; an absent
// variable gives an empty string, the same as one set to nothing.
EnvironmentLookup lookup_in(const std::vector<std::string>& variables)
{
    return [variables](const std::string& name) {
        for (const auto& variable : variables)
            if (variable.size() > name.size() && variable.compare(0, name.size(), name) == 0
                && variable[name.size()] == '=')
                return variable.substr(name.size() + 1);
        return std::string();
    };
}

// An option on the command line wins over the process's UserInstallation variable. Both are
// resolved with that process's environment, not ours, because its HOME or XDG_CONFIG_HOME may
// differ.
std::string profile_of_process(const std::filesystem::path& process)
{
    const auto environment = lookup_in(entries_of(process / "environ"));
    for (const auto& argument : entries_of(process / "cmdline"))
        if (argument.compare(0, PROFILE_OPTION.size(), PROFILE_OPTION) == 0)
            return office_profile_folder(argument.substr(PROFILE_OPTION.size()), environment);
    return office_profile_folder(environment("UserInstallation"), environment);
}

bool runs_office(const std::filesystem::path& process)
{
    const auto command_line = entries_of(process / "cmdline");
    // The command line is empty for kernel threads and for a process that has just ended, so
    // front() must wait for this check.
    return !command_line.empty() && std::filesystem::path(command_line.front()).filename() == OFFICE_PROGRAM;
}

bool owned_by_this_user(const std::filesystem::path& process)
{
    struct stat status {};
    return ::stat(process.c_str(), &status) == 0 && status.st_uid == ::getuid();
}
}

// Splits a /proc file whose entries each end in a zero byte. Empty entries between others are
// kept, the final terminator adds none, and a file that cannot be opened gives an empty list.
std::vector<std::string> entries_of(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> entries;
    for (std::string entry; std::getline(in, entry, '\0');)
        entries.push_back(entry);
    return entries;
}

std::string office_profile_folder(const std::string& user_installation, const EnvironmentLookup& environment)
{
    std::string folder = user_installation.empty() ? CONFIG_VARIABLE + "/libreoffice/4" : user_installation;
    if (folder.compare(0, FILE_URL.size(), FILE_URL) == 0)
        folder = decoded_url_path(std::string_view(folder).substr(FILE_URL.size()));
    if (folder.compare(0, CONFIG_VARIABLE.size(), CONFIG_VARIABLE) == 0)
        folder = config_folder(environment) + folder.substr(CONFIG_VARIABLE.size());
    // Callers compare folders as strings, so "/p/./q/" and "/p/q" must come out alike. This works
    // on the text alone: symbolic links are not resolved.
    auto normal = std::filesystem::path(folder).lexically_normal().string();
    if (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

std::string own_office_profile_folder()
{
    const EnvironmentLookup environment = [](const std::string& name) {
        const char* value = std::getenv(name.c_str());
        return std::string(value ? value : "");
    };
    return office_profile_folder(environment("UserInstallation"), environment);
}

bool office_running_on_profile(const std::string& profile_folder)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const auto name = entry.path().filename().string();
        // Names made only of digits are process ids. The owner is checked before the process's
        // files are read, and the profile is worked out only for an office.
        if (name.find_first_not_of("0123456789") == std::string::npos && owned_by_this_user(entry.path())
            && runs_office(entry.path()) && profile_of_process(entry.path()) == profile_folder)
            return true;
    }
    return false;
}

void hand_to_running_office(
    const std::vector<std::string>& arguments, std::chrono::milliseconds limit, const std::function<bool()>& abandoned)
{
    const std::string program = TESMAR_OFFICE_PROGRAM_DIR "/soffice";
    // argv points into these strings, so the list must not change once the pointers are taken.
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // Its own process group, so that a run that does not end is killed with all it started; its
    // messages are not ours to show.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child leader of a new group whose id is its own pid, which is what lets
    // kill(-child) below reach the whole group.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_addopen(
            &actions, stream, "/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    pid_t child = -1;
    // posix_spawn returns the error number itself, so strerror takes that result, not errno.
    const int failed = ::posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed)
        throw SpreadsheetError("LibreOffice's " + program + " could not be run (" + std::strerror(failed)
            + "): check that LibreOffice is installed.");

    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Stays 0 when waitpid has no child left to report, which the check after the loop reads as a
    // normal exit with code 0.
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        // Reaped elsewhere (SIGCHLD ignored): whether it worked shows in the pipe appearing or not.
        if (ended == child || (ended < 0 && errno != EINTR))
            break;
        // Asked once per WAIT_STEP, so giving up takes effect within about 20 ms. The blocking
        // waitpid after the kill collects the child, so that no zombie remains.
        if (abandoned() || std::chrono::steady_clock::now() > deadline) {
            ::kill(-child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            throw SpreadsheetError("LibreOffice did not take the request to accept connections in time: check that it "
                                   "is not showing a dialog, then try again.");
        }
        std::this_thread::sleep_for(WAIT_STEP);
    }
    // A starter ended by a signal has no exit code, so it is tested first and counts as a refusal
    // too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw SpreadsheetError("LibreOffice refused the request to accept connections: close LibreOffice, start it "
                               "again and try again.");
}
