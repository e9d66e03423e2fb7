#include "link/worker_thread.h"

WorkerThread::WorkerThread(std::function<void()> work) : work_(std::move(work)) {}

WorkerThread::~WorkerThread() { join(); }

void WorkerThread::start()
{
    {
        std::lock_guard lock(mutex_);
        started_ = true;
    }
    thread_.start();
}

void WorkerThread::join()
{
    {
        std::lock_guard lock(mutex_);
        if (!started_)
            return;
    }
    thread_.wait();
#ifndef Q_OS_WIN
    std::unique_lock lock(mutex_);
    exited_signal_.wait(lock, [this] { return exited_; });
#endif
}

void WorkerThread::Thread::run()
{
#ifndef Q_OS_WIN
    thread_local ExitNotice exit_notice{owner_};
#endif
    owner_.work_();
}

void WorkerThread::announce_exit()
{
    std::lock_guard lock(mutex_);
    exited_ = true;
    // Under the lock: join() may let the object go as soon as it sees the flag.
    exited_signal_.notify_all();
}
