#pragma once
// The stand-in for Excel as a child process of a test: started with its options and a record file
// of its own, ready once it has printed "ready", ended when its standard input closes. Windows only.

#include <windows.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace standin_process {
constexpr DWORD ready_timeout_ms = 60'000;
constexpr DWORD end_timeout_ms = 15'000;
constexpr DWORD poll_ms = 20;
}

// The folder this program was started from, with its separator at the end.
inline std::wstring folder_of_this_program()
{
    wchar_t own[MAX_PATH];
    const std::wstring path(own, GetModuleFileNameW(nullptr, own, MAX_PATH));
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

class StandIn {
public:
    // Without a record, for figures: the stand-in rewrites its record after every call.
    enum class Recording { on, off };

    StandIn(const std::wstring& program, const std::vector<std::wstring>& options, Recording recording = Recording::on)
    {
        std::wstring command = quoted(program);
        if (recording == Recording::on) {
            wchar_t folder[MAX_PATH];
            wchar_t file[MAX_PATH];
            GetTempPathW(MAX_PATH, folder);
            GetTempFileNameW(folder, L"xsr", 0, file);
            record_path_ = file;
            command += L" --record " + quoted(record_path_);
        }
        for (const std::wstring& option : options)
            command += L' ' + quoted(option);
        start(command);
    }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;
    ~StandIn()
    {
        if (process_.hProcess && !exit_code_)
            TerminateProcess(process_.hProcess, 1);
        for (const HANDLE handle : {input_, output_, process_.hProcess, process_.hThread})
            if (handle)
                CloseHandle(handle);
        if (!record_path_.empty())
            DeleteFileW(record_path_.c_str());
    }

    bool started() const { return process_.hProcess != nullptr; }
    DWORD thread_id() const { return process_.dwThreadId; }

    // Whether its first line is "ready", in time.
    bool ready()
    {
        std::string line;
        const ULONGLONG give_up = GetTickCount64() + standin_process::ready_timeout_ms;
        while (line.find('\n') == std::string::npos && GetTickCount64() < give_up) {
            DWORD available = 0;
            if (!PeekNamedPipe(output_, nullptr, 0, nullptr, &available, nullptr))
                return false;
            if (available == 0) {
                Sleep(standin_process::poll_ms);
                continue;
            }
            char chunk[64];
            DWORD count = 0;
            if (!ReadFile(output_, chunk, sizeof chunk, &count, nullptr))
                return false;
            line.append(chunk, count);
        }
        return line.rfind("ready\n", 0) == 0;
    }

    void close_input()
    {
        if (input_)
            CloseHandle(std::exchange(input_, nullptr));
    }

    // Its exit code; none when it has not ended in time.
    std::optional<DWORD> exit_code()
    {
        if (!exit_code_ && WaitForSingleObject(process_.hProcess, standin_process::end_timeout_ms) == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(process_.hProcess, &code);
            exit_code_ = code;
        }
        return exit_code_;
    }

    std::vector<std::string> record_lines() const
    {
        std::vector<std::string> lines;
        const HANDLE file = CreateFileW(record_path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return lines;
        std::string text;
        char chunk[4096];
        DWORD count = 0;
        while (ReadFile(file, chunk, sizeof chunk, &count, nullptr) && count > 0)
            text.append(chunk, count);
        CloseHandle(file);
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }

private:
    static std::wstring quoted(const std::wstring& argument) { return L'"' + argument + L'"'; }

    void start(std::wstring command)
    {
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE child_input = nullptr;
        HANDLE child_output = nullptr;
        HANDLE child_error = nullptr;
        if (!CreatePipe(&child_input, &input_, &inherited, 0) || !CreatePipe(&output_, &child_output, &inherited, 0))
            return;
        // Our ends stay ours: an inherited write end of its input would keep the input open.
        SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
        DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE), GetCurrentProcess(), &child_error, 0, TRUE,
            DUPLICATE_SAME_ACCESS);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = child_input;
        startup.hStdOutput = child_output;
        startup.hStdError = child_error;
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process_))
            process_ = PROCESS_INFORMATION{};
        for (const HANDLE handle : {child_input, child_output, child_error})
            if (handle)
                CloseHandle(handle);
    }

    PROCESS_INFORMATION process_{};
    HANDLE input_ = nullptr;
    HANDLE output_ = nullptr;
    std::wstring record_path_;
    std::optional<DWORD> exit_code_;
};
