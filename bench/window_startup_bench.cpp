// Process figures of tesmar-connect with no meter, on the offscreen platform: start to window,
// resident memory and CPU while idle. The program's home and temporary folders are a throw-away
// folder, so its backup and icon files go there.

#include "testbed/child_process.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int STARTS = 5;
constexpr std::chrono::seconds SETTLE{3};
constexpr std::chrono::seconds IDLE_SPAN{20};
// The intake's first status line, a trace line, comes at the end of the window's construction,
// right before the window is shown.
const std::string FIRST_STATUS_LINE = "tesmar.window: Connect.connection=";

long resident_kib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// User and system time of the process, in seconds.
double cpu_seconds(pid_t pid)
{
    std::ifstream stat_file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat_file)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long user = 0, system = 0;
    // Fields after the command name start at the state (3); utime is 14, stime 15.
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14)
            user = std::stol(field);
        if (number == 15)
            system = std::stol(field);
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}

int main()
{
    QTemporaryDir scratch;
    const std::vector<std::string> environment{
        "HOME=" + scratch.path().toStdString(), "TMPDIR=" + scratch.path().toStdString()};

    std::vector<double> starts;
    for (int run = 0; run < STARTS; ++run) {
        const auto start = SteadyClock::now();
        ChildProcess program(TESMAR_CONNECT_PATH, {"--verbose"}, environment, ChildProcess::Read::both_outputs);
        if (!program.line_after(FIRST_STATUS_LINE)) {
            std::printf("tesmar-connect did not start\n");
            return 1;
        }
        starts.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count());
    }
    std::sort(starts.begin(), starts.end());
    std::printf("start to window, no meter: median %.0f ms, worst %.0f ms over %d starts\n", starts[STARTS / 2],
        starts.back(), STARTS);

    ChildProcess program(TESMAR_CONNECT_PATH, {"--verbose"}, environment, ChildProcess::Read::both_outputs);
    program.line_after(FIRST_STATUS_LINE);
    std::this_thread::sleep_for(SETTLE);
    std::printf("resident memory idle: %.1f MiB\n", resident_kib(program.pid()) / 1024.0);
    const double cpu_before = cpu_seconds(program.pid());
    const auto idle_start = SteadyClock::now();
    std::this_thread::sleep_for(IDLE_SPAN);
    const double cpu = cpu_seconds(program.pid()) - cpu_before;
    const double span = std::chrono::duration<double>(SteadyClock::now() - idle_start).count();
    std::printf("CPU while idle: %.2f %% (%.2f s over %.1f s, in steps of %.2f s)\n", 100.0 * cpu / span, cpu, span,
        1.0 / static_cast<double>(sysconf(_SC_CLK_TCK)));
    return 0;
}
