#include "window/background_work.h"

#include <memory>
#include <thread>

namespace {

// Says from the work's thread that the work has ended. Qt drops the queued call when the window
// has gone, which a call aimed straight at the window could not know.
class WorkEnd final : public QObject {
    Q_OBJECT
signals:
    void ended();
};

// Joined on the window's thread before `done`; left to end alone when the window went first.
struct Job {
    WorkEnd end;
    QMetaObject::Connection taken_in;
    std::thread thread;

    ~Job()
    {
        if (thread.joinable())
            thread.detach();
    }
};

}

void run_in_background(QObject* window, std::function<void()> work, std::function<void()> done)
{
    auto job = std::make_shared<Job>();
    // The connection holds the job until the end is taken in, or until the window goes.
    job->taken_in = QObject::connect(
        &job->end, &WorkEnd::ended, window,
        [job, done = std::move(done)]() mutable {
            job->thread.join();
            const std::function<void()> finish = std::move(done);
            QObject::disconnect(job->taken_in);
            finish();
        },
        Qt::QueuedConnection);
    // The thread is stored before the window's thread returns to its event loop, where the end is
    // taken in.
    job->thread = std::thread([job, work = std::move(work)] {
        work();
        emit job->end.ended();
    });
}

#include "background_work.moc"
