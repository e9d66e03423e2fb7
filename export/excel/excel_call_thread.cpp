#include "export/excel/excel_call_thread.h"

#include "export/spreadsheet_error.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

namespace {
const char* const GIVEN_UP = "Excel did not answer, so the export stopped waiting for it: check that Excel is not "
                             "busy or showing a dialog, then try again";
}

struct ExcelCallThread::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    Call call;
    bool busy = false;
    std::exception_ptr failure;
    bool given_up = false;
    bool ending = false;
    bool ended = false;
};

namespace {
// Every thread that may be waiting on Excel, for give_up_all().
std::mutex registry_mutex;
std::vector<std::weak_ptr<ExcelCallThread::Shared>> registry;

void enlist(const std::shared_ptr<ExcelCallThread::Shared>& shared)
{
    std::lock_guard lock(registry_mutex);
    std::erase_if(registry, [](const auto& listed) { return listed.expired(); });
    registry.push_back(shared);
}

// Attaches on the first call, so that Excel's objects live and die on this thread.
void serve(const std::shared_ptr<ExcelCallThread::Shared>& shared)
{
    std::optional<ExcelApplication> excel;
    std::unique_lock lock(shared->mutex);
    for (;;) {
        shared->changed.wait(lock, [&] { return shared->busy || shared->ending; });
        if (shared->ending)
            break;
        const ExcelCallThread::Call call = std::move(shared->call);
        lock.unlock();
        std::exception_ptr failure;
        try {
            if (!excel)
                excel.emplace();
            call(*excel);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        shared->failure = failure;
        shared->busy = false;
        shared->changed.notify_all();
    }
    lock.unlock();
    // Releasing Excel's objects is a call to Excel too.
    excel.reset();
    lock.lock();
    shared->ended = true;
    shared->changed.notify_all();
}
}

ExcelCallThread::ExcelCallThread() : shared_(std::make_shared<Shared>())
{
    enlist(shared_);
    thread_ = std::thread([shared = shared_] { serve(shared); });
    try {
        run([](ExcelApplication&) {});
    } catch (...) {
        end_thread();
        throw;
    }
}

ExcelCallThread::~ExcelCallThread() { end_thread(); }

void ExcelCallThread::end_thread()
{
    std::unique_lock lock(shared_->mutex);
    shared_->ending = true;
    shared_->changed.notify_all();
    shared_->changed.wait(lock, [this] { return shared_->ended || shared_->given_up; });
    const bool ended = shared_->ended;
    lock.unlock();
    if (ended)
        thread_.join();
    else
        thread_.detach();
}

void ExcelCallThread::run(Call call)
{
    std::unique_lock lock(shared_->mutex);
    if (shared_->given_up)
        throw SpreadsheetError(GIVEN_UP);
    shared_->call = std::move(call);
    shared_->busy = true;
    shared_->changed.notify_all();
    shared_->changed.wait(lock, [this] { return !shared_->busy || shared_->given_up; });
    if (shared_->busy)
        throw SpreadsheetError(GIVEN_UP);
    if (shared_->failure)
        std::rethrow_exception(std::exchange(shared_->failure, nullptr));
}

void ExcelCallThread::give_up_all()
{
    std::lock_guard registry_lock(registry_mutex);
    for (const auto& listed : registry) {
        if (const auto shared = listed.lock()) {
            std::lock_guard lock(shared->mutex);
            shared->given_up = true;
            shared->changed.notify_all();
        }
    }
}
