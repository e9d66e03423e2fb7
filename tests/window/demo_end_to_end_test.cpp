// The demo binary end to end: the real serial code over a pseudo-terminal, driven by its scripted
// operator, ended the two ways the program ends.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// The demo as a child process, its standard output read line by line.
class DemoProcess {
public:
    explicit DemoProcess(const std::vector<std::string>& arguments)
    {
        int out[2];
        if (pipe(out) != 0)
            throw std::runtime_error("no pipe for the demo's output");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> all{TESMAR_DEMO_PATH};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : all)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment{"QT_QPA_PLATFORM=offscreen"};
        for (char** variable = environ; *variable; ++variable)
            if (std::string(*variable).rfind("QT_QPA_PLATFORM=", 0) != 0)
                environment.emplace_back(*variable);
        std::vector<char*> envp;
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        const int failed = posix_spawn(&pid_, TESMAR_DEMO_PATH, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        output_ = out[0];
        if (failed)
            throw std::runtime_error("the demo could not be started");
    }

    ~DemoProcess()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(output_);
    }

    // The rest of the first output line that begins with `prefix`; nothing when the output ends
    // or nothing comes for `give_up`.
    std::optional<std::string> line_after(const std::string& prefix, std::chrono::seconds give_up = 60s)
    {
        for (std::string line; next_line(line, give_up);)
            if (line.rfind(prefix, 0) == 0)
                return line.substr(prefix.size());
        return std::nullopt;
    }

    // Reads the output to its end, then the child's wait status.
    int wait_status()
    {
        for (std::string line; next_line(line, 60s);) {
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

private:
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

int measurement_lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    while (!file.atEnd())
        count += file.readLine().trimmed().endsWith(',');
    return count;
}

bool killed_by_signal_9(int status)
{
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST(DemoEndToEnd, AcquireAllDataThenExit)
{
    QTemporaryDir folder;
    DemoProcess demo({"--backup-folder", folder.path().toStdString(), "--do", "press Acquire All Data", "--do",
        "wait-rows 100", "--do", "choose Exit"});
    const std::optional<std::string> icon = demo.line_after("icon-file ");
    const std::optional<std::string> backup = demo.line_after("backup-file ");
    ASSERT_TRUE(icon && backup);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(*icon)));

    const std::optional<std::string> rows = demo.line_after("rows ");
    ASSERT_TRUE(rows) << "the rows never came";
    EXPECT_EQ(*rows, "100");
    EXPECT_EQ(measurement_lines(QString::fromStdString(*backup)), 100);

    EXPECT_TRUE(killed_by_signal_9(demo.wait_status()));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(*icon)));
}

TEST(DemoEndToEnd, TheCloseButtonEndsTheProcessAtOnce)
{
    QTemporaryDir folder;
    DemoProcess demo({"--backup-folder", folder.path().toStdString(), "--do", "close-window"});
    const std::optional<std::string> icon = demo.line_after("icon-file ");
    ASSERT_TRUE(icon);

    EXPECT_TRUE(killed_by_signal_9(demo.wait_status()));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(*icon)));
}

}
