#pragma once
// A program run as a child process on the offscreen platform, its standard output (and, when
// asked, its standard error) read line by line. POSIX only.

#include "testbed/spawn_process.h"

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

class ChildProcess {
public:
    // Standard error goes to the same lines when read too: the trace lines are written there.
    enum class Read { standard_output, both_outputs };

    // `environment`: "NAME=value" settings over the inherited ones and the offscreen platform.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
        const std::vector<std::string>& environment = {}, Read read = Read::standard_output)
    {
        int out[2];
        if (pipe(out) != 0)
            throw std::runtime_error("no pipe for the output of " + program);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        if (read == Read::both_outputs)
            posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> settings = environment;
        if (!overridden(settings, OFFSCREEN))
            settings.emplace_back(OFFSCREEN);
        for (char** variable = environ; *variable; ++variable)
            if (!overridden(settings, *variable))
                settings.emplace_back(*variable);
        const int failed = spawn_process(pid_, program, arguments, std::move(settings), actions);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        output_ = out[0];
        if (failed)
            throw std::runtime_error(program + " could not be started");
    }

    ~ChildProcess()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(output_);
    }

    // The rest of the first output line that begins with `prefix`; nothing when the output ends
    // or nothing comes for `give_up`.
    std::optional<std::string> line_after(
        const std::string& prefix, std::chrono::seconds give_up = std::chrono::seconds(60))
    {
        for (std::string line; next_line(line, give_up);)
            if (line.rfind(prefix, 0) == 0)
                return line.substr(prefix.size());
        return std::nullopt;
    }

    pid_t pid() const { return pid_; }

    // Reads the output to its end, then the child's wait status.
    int wait_status()
    {
        for (std::string line; next_line(line, std::chrono::seconds(60));) {}
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

private:
    static constexpr const char* OFFSCREEN = "QT_QPA_PLATFORM=offscreen";

    static bool overridden(const std::vector<std::string>& settings, const std::string& variable)
    {
        const std::string name = variable.substr(0, variable.find('=') + 1);
        for (const std::string& setting : settings)
            if (setting.rfind(name, 0) == 0)
                return true;
        return false;
    }

    bool next_line(std::string& line, std::chrono::seconds give_up)
    {
        for (;;) {
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return true;
            }
            pollfd ready{output_, POLLIN, 0};
            if (poll(&ready, 1, static_cast<int>(std::chrono::milliseconds(give_up).count())) <= 0)
                return false;
            char chunk[4096];
            const ssize_t count = read(output_, chunk, sizeof chunk);
            if (count <= 0)
                return false;
            buffer_.append(chunk, static_cast<std::size_t>(count));
        }
    }

    pid_t pid_ = -1;
    int output_ = -1;
    std::string buffer_;
};
