// Start to window on the X server named by DISPLAY. A program is started as a user starts it: its
// path, no arguments, the user's environment, and timed from exec until its top-level window is
// viewable on the server. Against it, a bare Qt window of the same size started the same way, and
// the same window with one line of text in the program's font. The three take turns; each process is ended (SIGTERM,
// SIGKILL after a grace time) before the next starts. One untimed start of each goes first: it fills the file caches
// and gives the size. Usage: startup_bench PROGRAM [BARE_WINDOW]

#include "testbed/spawn_process.h"

#include <sys/syscall.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

using SteadyClock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int STARTS = 7;
constexpr std::chrono::seconds WINDOW_BOUND{30};
constexpr std::chrono::seconds END_GRACE{5};

struct Size {
    int width = 0;
    int height = 0;
};

// A throw-away home folder, so that the program's backups land in it and not in the user's.
class ScratchHome {
public:
    ScratchHome()
    {
        std::string path = (std::filesystem::temp_directory_path() / "startup_bench-XXXXXX").string();
        if (!mkdtemp(path.data()))
            throw std::runtime_error("cannot make a scratch home folder in " + path + ": " + std::strerror(errno));
        path_ = path;
    }
    ~ScratchHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The inherited environment without the program's TESMAR_* settings and without a platform choice
// (the window is to come up on DISPLAY), with HOME replaced.
std::vector<std::string> user_environment(const std::string& home)
{
    std::vector<std::string> result{"HOME=" + home};
    for (char** variable = environ; *variable; ++variable) {
        const std::string setting(*variable);
        if (setting.starts_with("TESMAR_") || setting.starts_with("HOME=") || setting.starts_with("QT_QPA_PLATFORM="))
            continue;
        result.push_back(setting);
    }
    return result;
}

// A started process, with a descriptor that becomes readable when it ends.
class Child {
public:
    Child(const std::string& program, const std::vector<std::string>& arguments, std::vector<std::string> environment)
    {
        // The programs print nothing a user reads on standard output; their error output stays.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        started_ = SteadyClock::now();
        const int failed = spawn_process(pid_, program, arguments, std::move(environment), actions);
        posix_spawn_file_actions_destroy(&actions);
        if (failed)
            throw std::runtime_error("cannot start " + program + ": " + std::strerror(failed));
        ended_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
        if (ended_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            throw std::runtime_error("cannot watch the end of " + program + ": " + std::strerror(errno));
        }
    }
    ~Child() { end(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    SteadyClock::time_point started() const { return started_; }
    int ended_descriptor() const { return ended_; }

    // SIGTERM, then SIGKILL once the grace time has passed. True when SIGTERM was enough.
    bool end()
    {
        if (pid_ <= 0)
            return true;
        kill(pid_, SIGTERM);
        pollfd ended{ended_, POLLIN, 0};
        const bool on_term = poll(&ended, 1, static_cast<int>(Milliseconds(END_GRACE).count())) == 1;
        if (!on_term)
            kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        close(ended_);
        pid_ = -1;
        return on_term;
    }

private:
    pid_t pid_ = -1;
    int ended_ = -1;
    SteadyClock::time_point started_;
};

template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

// Structure events of the X server, from which the moment a process's top-level window becomes
// viewable is read. Under a window manager the client window is reparented into a frame and is
// viewable only once it and every ancestor are mapped, so the ancestors are watched too.
class WindowWatch {
public:
    struct Shown {
        SteadyClock::time_point at;
        Size size;
    };

    WindowWatch()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) {
            xcb_disconnect(connection_);
            throw std::runtime_error("cannot reach the X server named by DISPLAY; start one (see the README's "
                                     "benchmark section) and set DISPLAY");
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const char name[] = "_NET_WM_PID";
        const ReplyPointer<xcb_intern_atom_reply_t> atom(
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr),
            std::free);
        if (!atom)
            throw std::runtime_error("the X server did not answer a request for the _NET_WM_PID atom");
        process_atom_ = atom->atom;
        watch(root_);
    }
    ~WindowWatch() { xcb_disconnect(connection_); }
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    // When a top-level window of the child became viewable, and its size; nothing when the child
    // ended or WINDOW_BOUND passed first.
    std::optional<Shown> wait_for_window(const Child& child)
    {
        const auto deadline = child.started() + WINDOW_BOUND;
        xcb_window_t client = XCB_NONE;
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const auto arrived = SteadyClock::now();
                const ReplyPointer<xcb_generic_event_t> owned(event, std::free);
                if (auto shown = consider(*event, arrived, child.pid(), client))
                    return shown;
            }
            if (xcb_connection_has_error(connection_))
                throw std::runtime_error("the connection to the X server broke");
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd watched[2]
                = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {child.ended_descriptor(), POLLIN, 0}};
            poll(watched, 2, static_cast<int>(left.count()));
            if (watched[1].revents)
                return std::nullopt;
        }
    }

private:
    std::optional<Shown> consider(
        const xcb_generic_event_t& event, SteadyClock::time_point arrived, pid_t pid, xcb_window_t& client)
    {
        xcb_window_t window = XCB_NONE;
        bool override_redirect = false;
        switch (event.response_type & ~0x80) {
        case XCB_REPARENT_NOTIFY: {
            const auto& reparented = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
            window = reparented.window;
            override_redirect = reparented.override_redirect;
            break;
        }
        case XCB_MAP_NOTIFY: {
            const auto& mapped = reinterpret_cast<const xcb_map_notify_event_t&>(event);
            window = mapped.window;
            override_redirect = mapped.override_redirect;
            break;
        }
        default:
            return std::nullopt;
        }
        if (client == XCB_NONE) {
            // Menus and tool tips bypass the window manager; the top-level window does not.
            if (override_redirect || process_of(window) != pid)
                return std::nullopt;
            client = window;
        }
        // A map that came before the ancestors were watched is caught by asking after watching.
        watch_ancestors(client);
        if (!viewable(client))
            return std::nullopt;
        return Shown{arrived, size_of(client)};
    }

    void watch(xcb_window_t window)
    {
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }

    void watch_ancestors(xcb_window_t window)
    {
        for (;;) {
            const ReplyPointer<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr), std::free);
            if (!tree || tree->parent == root_ || tree->parent == XCB_NONE)
                return;
            window = tree->parent;
            watch(window);
        }
    }

    pid_t process_of(xcb_window_t window)
    {
        const ReplyPointer<xcb_get_property_reply_t> property(
            xcb_get_property_reply(
                connection_, xcb_get_property(connection_, 0, window, process_atom_, XCB_ATOM_CARDINAL, 0, 1), nullptr),
            std::free);
        if (!property || xcb_get_property_value_length(property.get()) != sizeof(uint32_t))
            return -1;
        return static_cast<pid_t>(*static_cast<const uint32_t*>(xcb_get_property_value(property.get())));
    }

    bool viewable(xcb_window_t window)
    {
        const ReplyPointer<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr),
            std::free);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    Size size_of(xcb_window_t window)
    {
        const ReplyPointer<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr), std::free);
        return geometry ? Size{geometry->width, geometry->height} : Size{};
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    xcb_atom_t process_atom_ = XCB_NONE;
};

struct Start {
    double milliseconds = 0.0;
    Size size;
    bool ended_on_term = true;
};

Start start_once(WindowWatch& watch, const std::string& program, const std::vector<std::string>& arguments,
    const std::vector<std::string>& environment)
{
    Child child(program, arguments, environment);
    const auto shown = watch.wait_for_window(child);
    if (!shown) {
        throw std::runtime_error(program + " showed no window within " + std::to_string(WINDOW_BOUND.count())
            + " s, or ended before it did; run it by hand on this DISPLAY to see why");
    }
    const double milliseconds = Milliseconds(shown->at - child.started()).count();
    return Start{milliseconds, shown->size, child.end()};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string kill_note(const Start& start) { return start.ended_on_term ? "" : " (needed SIGKILL)"; }

}

int main(int argc, char* argv[])
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr,
            "usage: startup_bench PROGRAM [BARE_WINDOW]\n"
            "Times PROGRAM from exec to its window on the X server named by DISPLAY, against a bare Qt window "
            "of the same size (%s unless given).\n",
            BARE_WINDOW_PATH);
        return 2;
    }
    const std::string program = argv[1];
    const std::string bare = argc == 3 ? argv[2] : BARE_WINDOW_PATH;
    try {
        WindowWatch watch;
        const ScratchHome home;
        const auto environment = user_environment(home.path());

        const Start first = start_once(watch, program, {}, environment);
        const std::vector<std::string> size{std::to_string(first.size.width), std::to_string(first.size.height)};
        const std::vector<std::string> size_and_text{size[0], size[1], "--text"};
        start_once(watch, bare, size, environment);
        start_once(watch, bare, size_and_text, environment);
        std::printf("start to viewable window, %d starts each, taking turns after one untimed start each; window "
                    "%dx%d\n",
            STARTS, first.size.width, first.size.height);

        std::vector<double> program_times;
        std::vector<double> bare_times;
        std::vector<double> text_times;
        for (int run = 1; run <= STARTS; ++run) {
            const Start own = start_once(watch, program, {}, environment);
            const Start yardstick = start_once(watch, bare, size, environment);
            const Start with_text = start_once(watch, bare, size_and_text, environment);
            program_times.push_back(own.milliseconds);
            bare_times.push_back(yardstick.milliseconds);
            text_times.push_back(with_text.milliseconds);
            std::printf("start %d: program %7.1f ms%s, bare window %7.1f ms%s, with a line of text %7.1f ms%s\n", run,
                own.milliseconds, kill_note(own).c_str(), yardstick.milliseconds, kill_note(yardstick).c_str(),
                with_text.milliseconds, kill_note(with_text).c_str());
            std::fflush(stdout);
        }
        const double program_median = median(program_times);
        const double bare_median = median(bare_times);
        const double text_median = median(text_times);
        std::printf("median: program %.1f ms, bare window %.1f ms, ratio %.2f\n", program_median, bare_median,
            program_median / bare_median);
        std::printf("median: bare window with a line of text %.1f ms, program's ratio to it %.2f\n", text_median,
            program_median / text_median);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "startup_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
