#pragma once
// Starting a program from lists of strings with posix_spawn, which takes them as arrays of
// pointers ended by a null pointer. POSIX only.

#include <sys/types.h>

#include <spawn.h>
#include <string>
#include <vector>

// Starts `program` with `arguments` after its own name and exactly the settings of `environment`
// ("NAME=value" each), its descriptors set up by `actions`. Returns what posix_spawn returns: 0, or
// the error number.
inline int spawn_process(pid_t& pid, const std::string& program, const std::vector<std::string>& arguments,
    std::vector<std::string> environment, const posix_spawn_file_actions_t& actions)
{
    std::vector<std::string> command_line{program};
    command_line.insert(command_line.end(), arguments.begin(), arguments.end());
    auto null_ended = [](std::vector<std::string>& texts) {
        std::vector<char*> pointers;
        for (std::string& text : texts)
            pointers.push_back(text.data());
        pointers.push_back(nullptr);
        return pointers;
    };
    std::vector<char*> argv = null_ended(command_line);
    std::vector<char*> envp = null_ended(environment);
    return posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
}
