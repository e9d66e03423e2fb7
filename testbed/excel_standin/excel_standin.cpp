// A stand-in for a running Microsoft Excel, for the Windows export's tests under Wine. It registers
// an Application object in the running-object table under Excel's class ID, as a running Excel
// does, maps the ProgID Excel.Application to it for the current user, and answers IDispatch calls
// on one worksheet as Excel's object model is documented to (see standin_objects.cpp).
//
// It prints "ready" on standard output once registered, and ends, revoking the registration, when
// its standard input closes or reaches its end, or on WM_CLOSE to its window (class XLMAIN, as
// Excel's) or WM_QUIT to its thread.
//
// The record (--record FILE) is rewritten whole after every call, one fact a line, fields split by
// single spaces, in this order:
//   visible 0|1                 Application.Visible
//   active ROW COLUMN           the active cell, counted from 1
//   standard-width WIDTH        a column's width until it is set
//   cell ROW COLUMN TYPE VALUE  each cell written, its last value as it arrived: TYPE is the
//                               VARIANT's type (VT_BSTR, VT_R8, VT_I4, ...; by-reference followed),
//                               VALUE the rest of the line, empty for VT_EMPTY. Numbers (dates as
//                               serial numbers) have a decimal point whatever the locale, truth
//                               values are true or false, texts are UTF-8 with \\, \n, \r and \t
//                               for a backslash, line feed, carriage return and tab. A text stays a
//                               text even where Excel would read it as a number: that parsing is
//                               Excel's own.
//   width COLUMN WIDTH          each column whose width was set
//   align ROW COLUMN VALUE      each cell whose HorizontalAlignment was set (xlLeft is -4131)
//   call OBJECT MEMBER KIND OUTCOME
//                               every call in order: KIND is get, put or method (name for an
//                               unknown name, flags-N for a kind the member lacks); OUTCOME is ok
//                               or the failure's code in hex, an Excel error's scode (800A03EC)
//                               in place of DISP_E_EXCEPTION.
// Cells, widths and alignments are sorted by row, then column.

#include "testbed/excel_standin/excel_constants.h"
#include "testbed/excel_standin/standin_objects.h"
#include "testbed/excel_standin/standin_sheet.h"

#include <windows.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <fcntl.h>
#include <io.h>
#include <memory>
#include <objbase.h>
#include <oleauto.h>
#include <optional>
#include <shellapi.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr char usage[] = R"(Usage: excel_standin [options]
Plays a running Microsoft Excel for automation tests: registers its Application object in the
running-object table under Excel's class ID, answers IDispatch calls on one worksheet and
records them. Prints "ready" once registered; ends when its standard input closes, or on
WM_CLOSE to its window (class XLMAIN) or WM_QUIT to its thread.

  --record FILE          rewrite FILE with what was set and called, after every call
  --active CELL          the active cell at the start, as A1 or ROW,COLUMN (default A1)
  --protected            the sheet's contents are protected: writes fail as Excel's do
  --no-workbook          no workbook is open: ActiveCell and ActiveSheet give Nothing
  --rows N               the sheet's rows (default 1048576)
  --columns N            the sheet's columns (default 16384)
  --hold-seconds S       hold the next write of a cell S seconds before answering it
  --width-of-standard W  a column's width until it is set (default 8.43)
  --help                 this text
)";

constexpr wchar_t window_class[] = L"XLMAIN";
constexpr wchar_t user_prog_id_key[] = L"Software\\Classes\\Excel.Application\\CLSID";
constexpr wchar_t classes_prog_id_key[] = L"Excel.Application\\CLSID";
constexpr double longest_hold_seconds = 3600;
constexpr long letters_in_alphabet = 26;

struct Options {
    SheetSetup setup;
    std::wstring record;
    bool help = false;
};

void complain(const std::string& message) { std::fprintf(stderr, "excel_standin: %s\n", message.c_str()); }

std::vector<std::wstring> arguments()
{
    int count = 0;
    wchar_t** listed = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> result(listed + (count > 0 ? 1 : 0), listed + count);
    LocalFree(listed);
    return result;
}

std::optional<long> whole_number(const std::wstring& text, long lowest, long highest)
{
    wchar_t* end = nullptr;
    errno = 0;
    const long value = std::wcstol(text.c_str(), &end, 10);
    if (text.empty() || *end || errno || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

std::optional<double> real_number(const std::wstring& text, double lowest, double highest)
{
    wchar_t* end = nullptr;
    const double value = std::wcstod(text.c_str(), &end);
    if (text.empty() || *end || !(value >= lowest && value <= highest))
        return std::nullopt;
    return value;
}

// "B3" or "3,2": row 3, column 2.
std::optional<Cell> cell_named(const std::wstring& text)
{
    if (const auto comma = text.find(L','); comma != std::wstring::npos) {
        const auto row = whole_number(text.substr(0, comma), 1, excel::sheet_rows);
        const auto column = whole_number(text.substr(comma + 1), 1, excel::sheet_columns);
        return row && column ? std::optional<Cell>(Cell{*row, *column}) : std::nullopt;
    }
    long column = 0;
    std::size_t letters = 0;
    for (; letters < text.size() && std::iswalpha(text[letters]) && column <= excel::sheet_columns; ++letters)
        column = column * letters_in_alphabet + (std::towupper(text[letters]) - L'A' + 1);
    const auto row = whole_number(text.substr(letters), 1, excel::sheet_rows);
    if (letters == 0 || column > excel::sheet_columns || !row)
        return std::nullopt;
    return Cell{*row, column};
}

// Sets an option that takes a value; false when the name is not one or the value does not fit.
bool set_valued_option(Options& options, const std::wstring& name, const std::wstring& value)
{
    SheetSetup& setup = options.setup;
    if (name == L"--record") {
        options.record = value;
        return !value.empty();
    }
    if (name == L"--active") {
        const auto cell = cell_named(value);
        setup.active = cell.value_or(Cell{});
        return cell.has_value();
    }
    if (name == L"--rows" || name == L"--columns") {
        const bool rows = name == L"--rows";
        const auto count = whole_number(value, 1, rows ? excel::sheet_rows : excel::sheet_columns);
        (rows ? setup.rows : setup.columns) = count.value_or(1);
        return count.has_value();
    }
    if (name == L"--hold-seconds") {
        const auto seconds = real_number(value, 0, longest_hold_seconds);
        setup.hold_milliseconds = static_cast<DWORD>(seconds.value_or(0) * 1000);
        return seconds.has_value();
    }
    if (name == L"--width-of-standard") {
        const auto width = real_number(value, 0, excel::widest_column);
        setup.standard_width = width.value_or(0);
        return width.has_value();
    }
    return false;
}

std::optional<Options> parse_options(const std::vector<std::wstring>& listed)
{
    Options options;
    for (std::size_t index = 0; index < listed.size(); ++index) {
        const std::wstring& name = listed[index];
        if (name == L"--help")
            options.help = true;
        else if (name == L"--protected")
            options.setup.protected_contents = true;
        else if (name == L"--no-workbook")
            options.setup.workbook_open = false;
        else if (index + 1 >= listed.size() || !set_valued_option(options, name, listed[++index])) {
            complain("bad option or value at " + utf8(name) + " (see --help)");
            return std::nullopt;
        }
    }
    const Cell active = options.setup.active;
    if (active.row > options.setup.rows || active.column > options.setup.columns) {
        complain("the active cell is off the sheet");
        return std::nullopt;
    }
    return options;
}

bool set_class_id_value(HKEY root, const wchar_t* path)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const auto* bytes = reinterpret_cast<const BYTE*>(excel::application_class_id);
    const LSTATUS set = RegSetValueExW(key, nullptr, 0, REG_SZ, bytes, sizeof excel::application_class_id);
    RegCloseKey(key);
    return set == ERROR_SUCCESS;
}

CLSID excel_class_id()
{
    CLSID class_id{};
    CLSIDFromString(excel::application_class_id, &class_id);
    return class_id;
}

bool prog_id_maps_to_excel()
{
    CLSID found{};
    return SUCCEEDED(CLSIDFromProgID(excel::application_prog_id, &found)) && found == excel_class_id();
}

// Windows reads HKCR as the current user's classes over the machine's; Wine 8's COM reads only
// the machine's, where the ProgID goes when the user's is not seen.
bool map_prog_id()
{
    return set_class_id_value(HKEY_CURRENT_USER, user_prog_id_key)
        && (prog_id_maps_to_excel()
            || (set_class_id_value(HKEY_CLASSES_ROOT, classes_prog_id_key) && prog_id_maps_to_excel()));
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// Hidden, as an Excel started for automation is; a starter can find it and close it.
HWND create_main_window()
{
    WNDCLASSW window{};
    window.lpfnWndProc = window_procedure;
    window.hInstance = GetModuleHandleW(nullptr);
    window.lpszClassName = window_class;
    if (!RegisterClassW(&window))
        return nullptr;
    return CreateWindowExW(0, window_class, L"Excel stand-in", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
        CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, window.hInstance, nullptr);
}

// The starter closes our standard input to end us: the read ends then, and the window is closed.
DWORD WINAPI watch_standard_input(void* window)
{
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    char buffer[256];
    DWORD count = 0;
    while (ReadFile(input, buffer, sizeof buffer, &count, nullptr) && count > 0) {}
    PostMessageW(static_cast<HWND>(window), WM_CLOSE, 0, 0);
    return 0;
}

void run_message_loop()
{
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void say_ready()
{
    // Exactly "ready\n", whatever the reader makes of carriage returns.
    _setmode(_fileno(stdout), _O_BINARY);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
}

int serve(const Options& options)
{
    if (!map_prog_id()) {
        complain("cannot map the ProgID to Excel's class ID in the registry");
        return 1;
    }
    const HWND window = create_main_window();
    if (!window) {
        complain("cannot create the main window");
        return 1;
    }
    const auto sheet = std::make_shared<Sheet>(options.setup, options.record);
    sheet->write_record();
    DWORD registration = 0;
    if (FAILED(RegisterActiveObject(
            make_application(sheet).get(), excel_class_id(), ACTIVEOBJECT_STRONG, &registration))) {
        complain("cannot register in the running-object table");
        DestroyWindow(window);
        return 1;
    }
    say_ready();
    // Never joined: it waits in a read that only the end of the process stops.
    if (const HANDLE watcher = CreateThread(nullptr, 0, watch_standard_input, window, 0, nullptr))
        CloseHandle(watcher);
    run_message_loop();
    RevokeActiveObject(registration, nullptr);
    DestroyWindow(window);
    return 0;
}

}  // namespace

int main()
{
    const std::optional<Options> options = parse_options(arguments());
    if (!options)
        return 2;
    if (options->help) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        complain("cannot enter a single-threaded apartment");
        return 1;
    }
    const int code = serve(*options);
    CoUninitialize();
    return code;
}
