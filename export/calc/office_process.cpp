#include "export/calc/office_process.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {
// The office's own process; soffice and oosplash only start it.
const std::string OFFICE_PROGRAM = "soffice.bin";

bool runs_office(const std::filesystem::path& process)
{
    std::ifstream command_line(process / "cmdline");
    std::string program;
    std::getline(command_line, program, '\0');
    return std::filesystem::path(program).filename() == OFFICE_PROGRAM;
}

bool owned_by_this_user(const std::filesystem::path& process)
{
    struct stat status {};
    return ::stat(process.c_str(), &status) == 0 && status.st_uid == ::getuid();
}
}

bool user_office_running()
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const auto name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") == std::string::npos && owned_by_this_user(entry.path())
            && runs_office(entry.path()))
            return true;
    }
    return false;
}
