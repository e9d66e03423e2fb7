// The start-up sequence unwinding while a tick runs on the tick thread: the link must not go while
// that tick still uses it.

#include "window/startup.h"
#include "emulator/emulated_port.h"
#include "emulator/meter_emulator.h"
#include "emulator/virtual_clock.h"
#include "link/uploadData.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// Holds a tick-thread port scan long enough for a port close made meanwhile to be seen.
constexpr auto SCAN_HOLD = 2s;

// The emulated meter's ports, watched: notes a port closed while a tick-thread scan is held.
class WatchedPorts final : public SerialPorts {
public:
    WatchedPorts(MeterEmulator& meter, VirtualClock& clock) : ports_(meter, clock) {}

    // A scan made on the application's own thread passes straight through. Any other thread is
    // taken to be the tick thread and is held first, so the test has a known moment at which a
    // tick is under way.
    std::vector<PortInfo> list() override
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            hold_scan();
        return ports_.list();
    }
    std::unique_ptr<SerialPort> open(const QString& name) override
    {
        // The wrapper keeps a reference to this object, so this object must outlive every port it
        // hands out.
        return std::make_unique<WatchedPort>(ports_.open(name), *this);
    }

    void wait_for_tick_in_scan()
    {
        std::unique_lock lock(mutex_);
        // There is no time limit here: without a scan off the application's thread the test hangs.
        // A scan that is already held satisfies the predicate at once, so a notification sent
        // earlier is not lost.
        changed_.wait(lock, [this] { return in_scan_; });
    }
    bool closed()
    {
        std::lock_guard lock(mutex_);
        return closed_;
    }
    bool closed_during_tick()
    {
        std::lock_guard lock(mutex_);
        return closed_during_tick_;
    }

private:
    class WatchedPort final : public SerialPort {
    public:
        WatchedPort(std::unique_ptr<SerialPort> port, WatchedPorts& owner) : port_(std::move(port)), owner_(owner) {}
        void write_all(ByteView bytes) override { port_->write_all(bytes); }
        Bytes read(std::size_t count) override { return port_->read(count); }
        Bytes read_continued(std::size_t count) override { return port_->read_continued(count); }
        void discard_input() override { port_->discard_input(); }
        Bytes take_input() override { return port_->take_input(); }
        void discard_output() override { port_->discard_output(); }
        void close() override
        {
            // Noted before the real close, so a held scan wakes as soon as closing begins.
            owner_.note_close();
            port_->close();
        }

    private:
        std::unique_ptr<SerialPort> port_;
        WatchedPorts& owner_;
    };

    // Waiting releases the mutex, which lets note_close() in from another thread. A close ends the
    // hold early and is recorded; otherwise the hold runs its full 2 s. closed_ is never reset, so
    // a scan that starts after a close also counts as one.
    void hold_scan()
    {
        std::unique_lock lock(mutex_);
        in_scan_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, SCAN_HOLD, [this] { return closed_; });
        closed_during_tick_ = closed_during_tick_ || closed_;
        in_scan_ = false;
    }
    void note_close()
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }

    EmulatedPorts ports_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool in_scan_ = false;
    bool closed_ = false;
    bool closed_during_tick_ = false;
};

TEST(Startup, UnwindingStopsTheTicksBeforeTheLinkCloses)
{
    VirtualClock clock;
    MeterEmulator meter(MeterModel::kld_540c, [&] { return clock.local_now(); });
    WatchedPorts ports(meter, clock);
    QTemporaryDir folder;

    // The callback throws while the scan is held, so unwinding starts with a tick still running.
    // If the port closes before that tick ends, the held scan sees it; if the ticks are stopped
    // first, the hold runs out and the close comes later.
    EXPECT_THROW(run_program(ports, ProgramFolders{.backup = folder.path()},
                     [&](guiMain&) {
                         ports.wait_for_tick_in_scan();
                         throw std::runtime_error("start-up failed");
                     }),
        std::runtime_error);
    ASSERT_TRUE(ports.closed()) << "without an open port there is nothing whose close could show the fault";
    EXPECT_FALSE(ports.closed_during_tick());
}

}
