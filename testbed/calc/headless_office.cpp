#include "headless_office.h"

#include "testbed/free_local_port.h"
#include "export/calc/office_process.h"
#include "export/calc/uno_context.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <sys/wait.h>

#include <QStandardPaths>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace css;

namespace {
constexpr auto STARTUP_LIMIT = std::chrono::seconds(90);
constexpr auto RETRY_PAUSE = std::chrono::milliseconds(200);
const char OFFICE_PROGRAM[] = "soffice.bin";
// The office's own pipe through which a second soffice hands its command line over.
const char HAND_OVER_PIPE[] = "SingleOfficeIPC_";
// A listening socket's flag in /proc/net/unix.
const char LISTENING[] = "00010000";

std::string soffice_path() { return QStandardPaths::findExecutable("soffice").toStdString(); }

// Our environment with HOME set to `home` (when given) and nothing else naming a profile or an
// office; numbers and dates as in an English office, whatever the machine's language.
std::vector<std::string> office_environment(const std::string& home)
{
    std::vector<std::string> variables{"LC_ALL=C.UTF-8"};
    if (!home.empty())
        variables.push_back("HOME=" + home);
    for (char** variable = environ; *variable; ++variable) {
        const std::string setting(*variable);
        const std::string name = setting.substr(0, setting.find('='));
        if (name != "LC_ALL" && name != "TESMAR_OFFICE"
            && (home.empty() || (name != "HOME" && name != "XDG_CONFIG_HOME" && name != "UserInstallation")))
            variables.push_back(setting);
    }
    return variables;
}

// Started as the leader of a process group of its own.
pid_t start_group(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    std::vector<std::string> all{soffice_path()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> settings = environment;
    std::vector<char*> envp;
    for (auto& setting : settings)
        envp.push_back(setting.data());
    envp.push_back(nullptr);
    const pid_t group = ::fork();
    if (group < 0)
        throw std::runtime_error("the office could not be started");
    if (group == 0) {
        ::setsid();
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return group;
}

void kill_group(pid_t group)
{
    ::kill(-group, SIGKILL);
    ::waitpid(group, nullptr, 0);
}

pid_t office_in_group(pid_t group)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const auto name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t process = std::stoi(name);
        const auto command_line = entries_of(entry.path() / "cmdline");
        if (::getpgid(process) == group && !command_line.empty()
            && std::filesystem::path(command_line.front()).filename() == OFFICE_PROGRAM)
            return process;
    }
    return -1;
}

// The paths of the unix sockets `process` listens on.
std::vector<std::string> listening_socket_paths(pid_t process)
{
    std::set<std::string> inodes;
    std::error_code error;
    const auto descriptors = "/proc/" + std::to_string(process) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(descriptors, error)) {
        const auto target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target.rfind("socket:[", 0) == 0)
            inodes.insert(target.substr(8, target.size() - 9));
    }
    std::vector<std::string> paths;
    std::ifstream table("/proc/net/unix");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, references, protocol, flags, type, state, inode, path;
        fields >> slot >> references >> protocol >> flags >> type >> state >> inode >> path;
        if (flags == LISTENING && inodes.count(inode))
            paths.push_back(path);
    }
    return paths;
}

void wait_to_end(pid_t group, const char* what)
{
    const auto deadline = std::chrono::steady_clock::now() + STARTUP_LIMIT;
    while (::waitpid(group, nullptr, WNOHANG) != group) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill_group(group);
            throw std::runtime_error(std::string("the office did not ") + what + " in time");
        }
        std::this_thread::sleep_for(RETRY_PAUSE);
    }
}

template <typename Ready>
void wait_for(pid_t group, const char* what, Ready ready)
{
    const auto deadline = std::chrono::steady_clock::now() + STARTUP_LIMIT;
    while (!ready()) {
        if (::waitpid(group, nullptr, WNOHANG) == group)
            throw std::runtime_error(std::string("the office ended before ") + what);
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error(std::string("the office did not get to ") + what + " in time");
        std::this_thread::sleep_for(RETRY_PAUSE);
    }
}
}

std::string HeadlessOffice::unavailable_reason()
{
#ifdef TESMAR_CALC_TESTS_SKIPPED
    return TESMAR_CALC_TESTS_SKIPPED;
#else
    return soffice_path().empty() ? "LibreOffice (soffice) is not installed" : "";
#endif
}

HeadlessOffice::HeadlessOffice()
{
    if (!profile_.isValid())
        throw std::runtime_error("no temporary folder for the office's profile");
    connection_ = "socket,host=127.0.0.1,port=" + std::to_string(free_local_port()) + ";urp";
    start({"-env:UserInstallation=file://" + profile_.path().toStdString(), "--accept=" + connection_ + ";"}, {});
}

// On a new profile the office starts over once, and a hand-over in between would find no office:
// the profile is made first by an office that ends once it has started.
HeadlessOffice::HeadlessOffice(const UsersOwn& user)
{
    connection_ = "socket,host=127.0.0.1,port=" + std::to_string(free_local_port()) + ";urp";
    if (!std::filesystem::exists(user.home + "/.config/libreoffice/4/user")) {
        const pid_t making = start_group(
            {"--headless", "--invisible", "--nologo", "--norestore", "--nodefault", "--terminate_after_init"},
            office_environment(user.home));
        wait_to_end(making, "make its profile");
    }
    start({}, user.home);
}

void HeadlessOffice::start(const std::vector<std::string>& arguments, const std::string& home)
{
    std::vector<std::string> all{
        "--headless", "--invisible", "--nologo", "--norestore", "--nodefault", "--nolockcheck"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    group_ = start_group(all, office_environment(home));
    try {
        if (!home.empty())
            ask_to_accept(home);
        wait_until_accepting();
    } catch (...) {
        kill_group(group_);
        throw;
    }
}

// As a second soffice of the same profile does: the running office takes its command line.
void HeadlessOffice::ask_to_accept(const std::string& home)
{
    wait_for(group_, "its hand-over pipe", [this] {
        for (const auto& path : listening_socket_paths(office_process()))
            if (path.find(HAND_OVER_PIPE) != std::string::npos)
                return true;
        return false;
    });
    const pid_t asking = start_group({"--accept=" + connection_ + ";"}, office_environment(home));
    int status = 0;
    try {
        wait_for(group_, "take the request to accept", [&] { return ::waitpid(asking, &status, WNOHANG) == asking; });
    } catch (...) {
        kill_group(asking);
        throw;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the office did not take the request to accept connections");
}

HeadlessOffice::~HeadlessOffice()
{
    // A test may have left it stopped.
    ::kill(-group_, SIGCONT);
    try {
        close_spreadsheets();
    } catch (const uno::Exception&) {
        // The office is killed next in any case.
    }
    desktop_.clear();
    // Killed, it cannot remove its sockets, which would pile up in the temporary folder.
    const auto sockets = listening_socket_paths(office_process());
    kill_group(group_);
    std::error_code error;
    for (const auto& path : sockets)
        std::filesystem::remove(path, error);
}

pid_t HeadlessOffice::office_process() const { return office_in_group(group_); }

int HeadlessOffice::listening_pipes() const
{
    return static_cast<int>(listening_socket_paths(office_process()).size());
}

void HeadlessOffice::wait_until_accepting()
{
    auto resolver = bridge::UnoUrlResolver::create(local_uno_context());
    const auto url = office_context_url(connection_);
    const auto deadline = std::chrono::steady_clock::now() + STARTUP_LIMIT;
    for (;;) {
        try {
            uno::Reference<uno::XComponentContext> context(resolver->resolve(url), uno::UNO_QUERY_THROW);
            desktop_ = frame::Desktop::create(context);
            return;
        } catch (const connection::NoConnectException&) {
            if (::waitpid(group_, nullptr, WNOHANG) == group_)
                throw std::runtime_error("the office ended before it accepted connections");
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("the office did not accept connections in time");
            std::this_thread::sleep_for(RETRY_PAUSE);
        }
    }
}

uno::Reference<sheet::XSpreadsheetDocument> HeadlessOffice::new_spreadsheet()
{
    // A window-less office cannot show a document: it must be loaded hidden.
    beans::PropertyValue hidden;
    hidden.Name = "Hidden";
    hidden.Value <<= true;
    uno::Reference<frame::XComponentLoader> loader(desktop_, uno::UNO_QUERY_THROW);
    documents_.emplace_back(loader->loadComponentFromURL(
                                "private:factory/scalc", "_blank", 0, uno::Sequence<beans::PropertyValue>(&hidden, 1)),
        uno::UNO_QUERY_THROW);
    return documents_.back();
}

void HeadlessOffice::let_go()
{
    documents_.clear();
    desktop_.clear();
}

uno::Reference<sheet::XSpreadsheetDocument> HeadlessOffice::look_again()
{
    wait_until_accepting();
    auto components = desktop_->getComponents()->createEnumeration();
    while (components->hasMoreElements()) {
        uno::Reference<sheet::XSpreadsheetDocument> document(components->nextElement(), uno::UNO_QUERY);
        if (document.is()) {
            documents_.assign({document});
            return document;
        }
    }
    throw std::runtime_error("no spreadsheet is open in the office");
}

void HeadlessOffice::close_spreadsheets()
{
    for (const auto& document : documents_)
        uno::Reference<util::XCloseable>(document, uno::UNO_QUERY_THROW)->close(true);
    documents_.clear();
}
