#include "export/calc/calc_connection.h"

#include "export/calc/office_process.h"
#include "export/calc/office_text.h"
#include "export/calc/uno_context.h"
#include "export/spreadsheet_error.h"

#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/connection/XConnection.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XEventListener.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <cppuhelper/implbase1.hxx>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace css;

namespace {
const char SPREADSHEET_DOCUMENT_SERVICE[] = "com.sun.star.sheet.SpreadsheetDocument";
const char OFFICE_CONTEXT[] = "StarOffice.ComponentContext";
const char DEFAULT_PROTOCOL[] = "urp";
const char NOT_RUNNING[] = "LibreOffice is not running: start LibreOffice Calc with a spreadsheet open.";
const char DROPPED[] = "The connection to LibreOffice was dropped before it answered: check that LibreOffice is not "
                       "busy or showing a dialog, then try again.";
// soffice hands the request over in a fraction of a second; an office still starting takes it
// once it has started.
constexpr auto HAND_OVER_LIMIT = std::chrono::seconds(10);
// The office opens the pipe when its event loop gets to the request, after soffice has ended.
constexpr auto PIPE_LIMIT = std::chrono::seconds(5);
constexpr auto PIPE_RETRY = std::chrono::milliseconds(50);

// Stable across builds and runs: FNV-1a, as eight hex digits.
std::string short_hash(const std::string& text)
{
    std::uint32_t hash = 2166136261U;
    for (const unsigned char byte : text) {
        hash ^= byte;
        hash *= 16777619U;
    }
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", hash);
    return hex;
}

// Per user and profile: an office of a test's private profile and the user's own office never
// share one.
std::string user_pipe_name(const std::string& profile_folder)
{
    return "tesmar-connect-" + std::to_string(::getuid()) + "-" + short_hash(profile_folder);
}

// Where the office's runtime makes a pipe of this user: a socket in /tmp, or /var/tmp where /tmp
// cannot be written.
std::string pipe_socket_path(const std::string& name)
{
    const std::string folder = ::access("/tmp", W_OK) == 0 ? "/tmp" : "/var/tmp";
    return folder + "/OSL_PIPE_" + std::to_string(::getuid()) + "_" + name;
}

// Another user could place a socket of theirs under our pipe's name and receive the measurements:
// only a socket of ours, which no one else can write, is connected to. The folder's sticky bit keeps it ours until the
// office that made it removes it.
bool pipe_is_ours(const std::string& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return false;
    if (!S_ISSOCK(status.st_mode) || status.st_uid != ::getuid())
        throw SpreadsheetError("LibreOffice's connection point " + path + " is not a socket of yours: another user "
            + "may have placed it there. Have it removed, then try again.");
    // Whoever can write to the socket can have the office run commands as us.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw SpreadsheetError("LibreOffice's connection point " + path + " can be written by other users, who could "
            + "have your office run commands: LibreOffice was started with a umask that lets them. Close LibreOffice, "
            + "start it again with umask 022 or stricter (umask 022; libreoffice --calc), then try again.");
    return true;
}

// "socket,host=127.0.0.1,port=2002;urp" into the connection and the protocol.
std::pair<std::string, std::string> split_connection(const std::string& connection)
{
    const auto end = connection.find(';');
    if (end == std::string::npos)
        return {connection, DEFAULT_PROTOCOL};
    std::string protocol = connection.substr(end + 1);
    protocol = protocol.substr(0, protocol.find(';'));
    return {connection.substr(0, end), protocol.empty() ? DEFAULT_PROTOCOL : protocol};
}

uno::Reference<connection::XConnection> connect_named_office(const std::string& connection)
{
    try {
        return connection::Connector::create(local_uno_context())
            ->connect(ustring_of(split_connection(connection).first));
    } catch (const connection::NoConnectException&) {
        throw SpreadsheetError("No LibreOffice accepts connections at \"" + connection + "\": start it with --accept=\""
            + connection + "\", or unset TESMAR_OFFICE to use your own office.");
    }
}

// The first export of a user asks the running office of the user's profile to open the pipe;
// every later one finds it open.
uno::Reference<connection::XConnection> connect_user_office(const std::function<bool()>& abandoned)
{
    const std::string profile = own_office_profile_folder();
    const std::string name = user_pipe_name(profile);
    const std::string path = pipe_socket_path(name);
    const auto connector = connection::Connector::create(local_uno_context());
    // A pipe left behind by an office that was closed is there, but refuses.
    const auto connected = [&]() -> uno::Reference<connection::XConnection> {
        if (!pipe_is_ours(path))
            return {};
        try {
            return connector->connect(ustring_of("pipe,name=" + name));
        } catch (const connection::NoConnectException&) {
            return {};
        }
    };
    if (auto channel = connected(); channel.is())
        return channel;
    if (!office_running_on_profile(profile))
        throw SpreadsheetError(NOT_RUNNING);
    hand_to_running_office({"--nologo", "--accept=pipe,name=" + name + ";urp;"}, HAND_OVER_LIMIT, abandoned);
    const auto deadline = std::chrono::steady_clock::now() + PIPE_LIMIT;
    for (;;) {
        if (auto channel = connected(); channel.is())
            return channel;
        if (abandoned())
            throw SpreadsheetError(DROPPED);
        if (std::chrono::steady_clock::now() > deadline)
            throw SpreadsheetError("LibreOffice did not open its connection point " + path
                + " in time: close LibreOffice, start it again and try again.");
        std::this_thread::sleep_for(PIPE_RETRY);
    }
}

struct Link {
    std::string connection;
    uno::Reference<connection::XConnection> channel;
    uno::Reference<lang::XComponent> bridge;
    // Empty until the office has answered.
    uno::Reference<frame::XDesktop2> desktop;
    unsigned serial = 0;
    // The office's side went away: the office was closed.
    bool gone = false;
};

SpreadsheetError unreachable(const uno::Exception& error)
{
    return SpreadsheetError("LibreOffice could not be reached: " + text_of(error.Message)
        + ". Start LibreOffice Calc with a spreadsheet open.");
}

// The office's runtime writes its pipes without MSG_NOSIGNAL: a write after the channel was closed,
// by a drop or by the office going away, raises SIGPIPE, which would end the program. The bridge's
// threads start while it is blocked here and keep that mask; the write fails with EPIPE instead.
class SigpipeBlocked {
public:
    SigpipeBlocked()
    {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, &before_);
    }
    ~SigpipeBlocked() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    SigpipeBlocked(const SigpipeBlocked&) = delete;
    SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;

private:
    sigset_t before_{};
};

// The channel to the office and the bridge over it; the office has not been asked anything yet.
Link open_link(const std::string& connection, const std::function<bool()>& abandoned)
{
    try {
        const auto channel = connection.empty() ? connect_user_office(abandoned) : connect_named_office(connection);
        const std::string protocol = connection.empty() ? DEFAULT_PROTOCOL : split_connection(connection).second;
        const SigpipeBlocked while_the_bridge_starts;
        const auto bridge = bridge::BridgeFactory::create(local_uno_context())
                                ->createBridge({}, ustring_of(protocol), channel, nullptr);
        Link link;
        link.connection = connection;
        link.channel = channel;
        link.bridge.set(bridge, uno::UNO_QUERY_THROW);
        return link;
    } catch (const uno::Exception& error) {
        throw unreachable(error);
    }
}

// Disposing the bridge closes the channel, which ends a read or write waiting on the office, joins
// the bridge's threads and makes every call waiting for an answer return with a DisposedException;
// none of it waits on the office. Disposed first, so that the bridge is gone when this returns: a
// reader thread that saw the channel close would otherwise still be ending it.
void close_link(const Link& link) noexcept
{
    try {
        link.bridge->dispose();
    } catch (...) {
        // Disposed already.
    }
    try {
        link.channel->close();
    } catch (...) {
        // Closed already.
    }
}

// The one connection of the program, shared by the exports and the thread that drops it. The lock
// is never held during a call to the office.
class KeptConnection {
public:
    struct Reached {
        uno::Reference<frame::XDesktop2> desktop;
        // Made by an earlier export.
        bool reused = false;
    };

    unsigned drops()
    {
        std::lock_guard lock(mutex_);
        return drops_;
    }

    bool dropped_since(unsigned drops) { return this->drops() != drops; }

    // The desktop of the office at `connection`, connected afresh unless the kept connection
    // reaches it; an export that began when `drops` had been counted ends if a drop comes.
    Reached reach(const std::string& connection, unsigned drops)
    {
        std::optional<Link> stale;
        {
            std::lock_guard lock(mutex_);
            if (drops_ != drops)
                throw SpreadsheetError(DROPPED);
            if (link_ && !link_->gone && link_->connection == connection && link_->desktop.is())
                return {link_->desktop, true};
            stale = std::exchange(link_, std::nullopt);
        }
        if (stale) {
            close_link(*stale);
            // UNO gives an object one proxy per process: while the old one is held, the new
            // connection would hand the office's objects out through the closed one.
            stale.reset();
        }
        return {connect(connection, drops), false};
    }

    void forget(const uno::Reference<frame::XDesktop2>& desktop)
    {
        close_if([&](const Link& link) { return link.desktop.get() == desktop.get(); });
    }

    void gone(unsigned serial)
    {
        std::lock_guard lock(mutex_);
        if (link_ && link_->serial == serial)
            link_->gone = true;
    }

    void drop() noexcept
    {
        std::optional<Link> dropped;
        {
            std::lock_guard lock(mutex_);
            ++drops_;
            dropped = std::exchange(link_, std::nullopt);
        }
        if (dropped)
            close_link(*dropped);
    }

private:
    uno::Reference<frame::XDesktop2> connect(const std::string& connection, unsigned drops);

    template <typename Which>
    void close_if(Which which)
    {
        std::optional<Link> closed;
        {
            std::lock_guard lock(mutex_);
            if (link_ && which(*link_))
                closed = std::exchange(link_, std::nullopt);
        }
        if (closed)
            close_link(*closed);
    }

    std::mutex mutex_;
    std::optional<Link> link_;
    unsigned drops_ = 0;
    unsigned serials_ = 0;
};

KeptConnection& kept_connection()
{
    // Never destroyed: the connection lasts as long as the program, whose end closes it.
    static auto* const kept = new KeptConnection;
    return *kept;
}

// A program that ends normally (meterctl) tears down the UNO runtime's statics, which a bridge
// thread still running would touch. Registered once connected, after those statics, so that it
// runs before they go.
void close_at_exit()
{
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit([] { kept_connection().drop(); }); });
}

// Called by the bridge when it ends, on whichever thread ends it.
class BridgeEnd final : public cppu::WeakImplHelper1<lang::XEventListener> {
public:
    explicit BridgeEnd(unsigned serial) : serial_(serial) {}
    void SAL_CALL disposing(const lang::EventObject&) override { kept_connection().gone(serial_); }

private:
    unsigned serial_;
};

uno::Reference<frame::XDesktop2> KeptConnection::connect(const std::string& connection, unsigned drops)
{
    Link link = open_link(connection, [this, drops] { return dropped_since(drops); });
    bool kept = false;
    {
        std::lock_guard lock(mutex_);
        link.serial = ++serials_;
        kept = drops_ == drops;
        if (kept)
            link_ = link;
    }
    if (!kept) {
        close_link(link);
        throw SpreadsheetError(DROPPED);
    }
    try {
        link.bridge->addEventListener(new BridgeEnd(link.serial));
        uno::Reference<uno::XComponentContext> context(
            uno::Reference<bridge::XBridge>(link.bridge, uno::UNO_QUERY_THROW)->getInstance(OFFICE_CONTEXT),
            uno::UNO_QUERY_THROW);
        auto desktop = frame::Desktop::create(context);
        close_at_exit();
        std::lock_guard lock(mutex_);
        if (link_ && link_->serial == link.serial) {
            link_->desktop = desktop;
            return desktop;
        }
    } catch (const uno::Exception& error) {
        close_if([&](const Link& kept_link) { return kept_link.serial == link.serial; });
        if (dropped_since(drops))
            throw SpreadsheetError(DROPPED);
        throw unreachable(error);
    }
    throw SpreadsheetError(DROPPED);
}

bool is_spreadsheet_document(const uno::Reference<uno::XInterface>& component)
{
    uno::Reference<lang::XServiceInfo> info(component, uno::UNO_QUERY);
    return info.is() && info->supportsService(SPREADSHEET_DOCUMENT_SERVICE);
}

std::vector<uno::Reference<sheet::XSpreadsheetDocument>> open_spreadsheet_documents(
    const uno::Reference<frame::XDesktop2>& desktop)
{
    std::vector<uno::Reference<sheet::XSpreadsheetDocument>> documents;
    auto components = desktop->getComponents()->createEnumeration();
    while (components->hasMoreElements()) {
        uno::Reference<uno::XInterface> component(components->nextElement(), uno::UNO_QUERY);
        if (is_spreadsheet_document(component))
            documents.emplace_back(component, uno::UNO_QUERY);
    }
    return documents;
}

// Lets a DisposedException through: the kept connection's office may have been closed.
uno::Reference<sheet::XSpreadsheetDocument> find_spreadsheet_document(const uno::Reference<frame::XDesktop2>& desktop)
{
    try {
        // A headless office, or one whose documents are all hidden, has no current component.
        uno::Reference<uno::XInterface> current(desktop->getCurrentComponent(), uno::UNO_QUERY);
        if (is_spreadsheet_document(current))
            return {current, uno::UNO_QUERY_THROW};
        auto documents = open_spreadsheet_documents(desktop);
        if (documents.empty())
            throw SpreadsheetError("No spreadsheet is open in LibreOffice: open one in Calc and click the cell to "
                                   "start at.");
        if (documents.size() > 1)
            throw SpreadsheetError("Several spreadsheets are open in LibreOffice and none is the current one: "
                                   "bring the one to write into to the front.");
        return documents.front();
    } catch (const lang::DisposedException&) {
        throw;
    } catch (const uno::Exception& error) {
        throw SpreadsheetError("LibreOffice did not list its documents: " + text_of(error.Message) + ".");
    }
}
}

uno::Reference<sheet::XSpreadsheetDocument> reach_spreadsheet_document(const std::string& connection)
{
    auto& kept = kept_connection();
    const unsigned drops = kept.drops();
    for (;;) {
        const auto reached = kept.reach(connection, drops);
        try {
            return find_spreadsheet_document(reached.desktop);
        } catch (const lang::DisposedException& error) {
            if (kept.dropped_since(drops))
                throw SpreadsheetError(DROPPED);
            if (!reached.reused)
                throw SpreadsheetError("LibreOffice closed the connection: " + text_of(error.Message)
                    + ". Start LibreOffice Calc with a spreadsheet open.");
            // The office was closed since the last export, before its bridge said so: once afresh.
            kept.forget(reached.desktop);
        }
    }
}

void drop_office_connection() noexcept { kept_connection().drop(); }
