#pragma once
// Excel's calls made on a thread of their own, which attaches to the running Excel and holds its
// objects, so that a call Excel does not answer can be given up: a call waiting on another process
// cannot be relied on to end when cancelled (under Wine a message filter's cancel still waits for
// the answer), but the caller can stop waiting for the thread. A thread given up makes no further
// call; it lets go of Excel and ends once Excel answers, or with the process. No Qt here. Windows
// only.

#include "export/excel/excel_automation.h"

#include <functional>
#include <memory>
#include <optional>
#include <thread>

class ExcelCallThread {
public:
    // A call runs on the thread after its caller may have gone: it captures by value.
    using Call = std::function<void(ExcelApplication& excel)>;

    // Starts the thread and attaches to Excel there. Throws SpreadsheetError.
    ExcelCallThread();
    // Waits for an idle thread to let go of Excel; one given up is left to end by itself.
    ~ExcelCallThread();
    ExcelCallThread(const ExcelCallThread&) = delete;
    ExcelCallThread& operator=(const ExcelCallThread&) = delete;

    // Runs `call` on the thread and waits for it; its failure is thrown here. Throws
    // SpreadsheetError at once when the thread has been given up.
    void run(Call call);

    template <typename Result>
    Result answer(std::function<Result(ExcelApplication& excel)> call)
    {
        auto result = std::make_shared<std::optional<Result>>();
        run([call = std::move(call), result](ExcelApplication& excel) { result->emplace(call(excel)); });
        return std::move(**result);
    }

    // From any thread: every thread's call waited for now, and every later one, fail at once.
    static void give_up_all();

    // What the thread and those waiting for it share.
    struct Shared;

private:
    // Waits for an idle thread to end; leaves one given up to end by itself.
    void end_thread();

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};
