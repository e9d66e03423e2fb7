#pragma once
// A QThread that runs one piece of work, for work that must own a QObject such as the serial
// port. QThread::wait() returns once Qt has marked the thread finished, while the ending thread
// may still be inside Qt, waking wait()'s callers on a condition that lives in the QThread; only
// its thread-exit handlers run after that. join() waits for those too, so the thread may be
// destroyed as soon as join() returns. On Windows wait() waits for the system thread's handle,
// which is signalled only once the thread has ended, so nothing more is needed there (and the
// MinGW run-time was seen to run the thread-exit handler with another thread's owner).

#include <QThread>

#include <condition_variable>
#include <functional>
#include <mutex>

class WorkerThread {
public:
    explicit WorkerThread(std::function<void()> work);
    // Joins a thread that was started.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // The thread to hand objects to, before or after it starts.
    QThread* thread() { return &thread_; }
    void start();
    // Waits until the work has returned and the thread has left Qt's code.
    void join();

private:
    class Thread : public QThread {
    public:
        explicit Thread(WorkerThread& owner) : owner_(owner) {}

    protected:
        void run() override;

    private:
        WorkerThread& owner_;
    };

    // Destroyed when the thread exits, after Qt's own end-of-thread work (not on Windows).
    class ExitNotice {
    public:
        explicit ExitNotice(WorkerThread& owner) : owner_(owner) {}
        ~ExitNotice() { owner_.announce_exit(); }
        ExitNotice(const ExitNotice&) = delete;
        ExitNotice& operator=(const ExitNotice&) = delete;

    private:
        WorkerThread& owner_;
    };

    void announce_exit();

    std::function<void()> work_;
    std::mutex mutex_;
    std::condition_variable exited_signal_;
    bool started_ = false;
    bool exited_ = false;
    Thread thread_{*this};
};
