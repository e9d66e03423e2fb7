/*
 * Runs soffice as a child process with its own profile and port, and drives it over a UNO
 * connection. The constructor returns only once the office has answered and its desktop is held,
 * so documents can be opened from then on. Documents opened here are remembered so that they can
 * be closed together, and the destructor closes them, drops the desktop and kills the process
 * group, in that order.
 */
#include "headless_office.h"

#include "export/calc/uno_context.h"
#include "testbed/free_local_port.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <QStandardPaths>

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace css;

namespace {
constexpr auto STARTUP_LIMIT = std::chrono::seconds(90);
constexpr auto RETRY_PAUSE = std::chrono::milliseconds(200);

std::string soffice_path() { return QStandardPaths::findExecutable("soffice").toStdString(); }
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
    const std::string program = soffice_path();
    // A profile of its own keeps this office apart from one the user already runs, which would
    // otherwise take over the start.
    const std::string profile = "-env:UserInstallation=file://" + profile_.path().toStdString();
    const std::string accept = "--accept=" + connection_ + ";";
    group_ = ::fork();
    if (group_ < 0)
        throw std::runtime_error("the office could not be started");
    // After setsid the child's process id is also its group id, so killing the negated id reaches
    // the processes soffice starts too. The _exit is reached only when execl fails, and it skips
    // the exit handlers copied from the parent by fork.
    if (group_ == 0) {
        ::setsid();
        // Numbers and dates as in an English office, whatever the machine's language.
        ::setenv("LC_ALL", "C.UTF-8", 1);
        ::execl(program.c_str(), program.c_str(), "--headless", "--invisible", "--nologo", "--norestore", "--nodefault",
            "--nolockcheck", profile.c_str(), accept.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // A constructor that throws gets no destructor call, so the group has to be killed and the
    // child reaped here.
    try {
        wait_until_accepting();
    } catch (...) {
        ::kill(-group_, SIGKILL);
        ::waitpid(group_, nullptr, 0);
        throw;
    }
}

HeadlessOffice::~HeadlessOffice()
{
    try {
        close_spreadsheets();
    } catch (const uno::Exception&) {
        // The office is killed next in any case.
    }
    // The remote reference is released while the office still lives to answer.
    desktop_.clear();
    ::kill(-group_, SIGKILL);
    ::waitpid(group_, nullptr, 0);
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
            // WNOHANG gives 0 while the child runs, so an office that has already ended stops the
            // wait at the next refused attempt, not after 90 seconds.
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

void HeadlessOffice::close_spreadsheets()
{
    // Passing true hands a document whose closing is vetoed over to the one who objected.
    for (const auto& document : documents_)
        uno::Reference<util::XCloseable>(document, uno::UNO_QUERY_THROW)->close(true);
    documents_.clear();
}
