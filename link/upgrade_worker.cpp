// The worker thread a firmware upgrade runs on. The link starts it when a tick finds the request
// and hands it the port; the ticks leave the port alone until the upgrade returns.

#include "link/tick_scheduler.h"
#include "link/trace.h"
#include "link/uploadData.h"
#include "link/worker_thread.h"

#include <QThread>

void Connect::start_upgrade_worker()
{
    if (!devices_.firmware_upgrade) {
        trace_line(upgrade_trace, "A firmware upgrade was requested from a link that has none");
        state_.firmware_update_stopped = true;
        return;
    }
    trace_line(upgrade_trace, "Starting the firmware upgrade thread");
    wait_for_upgrade_worker();
    QThread* const port_home = devices_.ticks->tick_thread() ? devices_.ticks->tick_thread() : QThread::currentThread();
    upgrade_worker_running_ = true;
    upgrade_worker_ = std::make_unique<WorkerThread>([this, port_home] { run_upgrade_worker(port_home); });
    hand_port_to(upgrade_worker_->thread());
    upgrade_worker_->start();
}

void Connect::wait_for_upgrade_worker()
{
    if (!upgrade_worker_)
        return;
    upgrade_worker_->join();
    upgrade_worker_.reset();
}

void Connect::run_upgrade_worker(QThread* port_home)
{
    devices_.firmware_upgrade(*this);
    // The meter has left its bootloader, or may be waiting in it: the next tick asks it again.
    // Its application starts afresh, and streams only once asked again.
    identity_doubtful_ = true;
    acquire_single_data_points_req_flag = false;
    hand_port_to(port_home);
    upgrade_worker_running_ = false;
}
