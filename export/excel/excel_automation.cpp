#include "export/excel/excel_automation.h"

#include "export/spreadsheet_error.h"

#include <windows.h>
#include <cstdio>
#include <new>
#include <ole2.h>
#include <oleauto.h>
#include <string>
#include <utility>
#include <vector>

namespace {
const wchar_t* const PROGRAM_ID = L"Excel.Application";
// Our texts carry a decimal point and ISO dates whatever the user's locale, and Excel reads a text
// value under the locale of the call, so every call is made under US English.
const LCID CALL_LOCALE = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);

const char* const NOT_INSTALLED = "Excel is not installed on this computer (nothing is registered as "
                                  "\"Excel.Application\"): install Excel to copy measurements to it";
const char* const NOT_RUNNING = "Excel is not running: start Excel, open a workbook, click the cell where the "
                                "measurements should start, and try again";
const char* const NO_ACTIVE_CELL = "Excel has no active cell: open a workbook in Excel, click the cell where the "
                                   "measurements should start, and try again";
const char* const BUSY = "finish editing the cell or close Excel's dialog, then try again";
const char* const GONE = "start Excel, open a workbook, click the cell where the measurements should start, and try "
                         "again";
const char* const CHECK_EXCEL = "check in Excel that no dialog is open and that the active sheet can be written, "
                                "then try again";

std::string utf8(const wchar_t* text, int length)
{
    if (length <= 0)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

std::string utf8(BSTR text) { return text ? utf8(text, static_cast<int>(SysStringLen(text))) : std::string(); }

// The system's words for a failure code, with the code itself.
std::string failure_text(HRESULT result)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    wchar_t* words = nullptr;
    const DWORD length
        = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, static_cast<DWORD>(result), 0, reinterpret_cast<LPWSTR>(&words), 0, nullptr);
    std::string text = utf8(words, static_cast<int>(length));
    LocalFree(words);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text.empty() ? std::string("error ") + code : text + " (" + code + ")";
}

// Why a call failed: Excel's own description when it gave one.
std::string reason(HRESULT result, EXCEPINFO& exception)
{
    if (exception.pfnDeferredFillIn)
        exception.pfnDeferredFillIn(&exception);
    const std::string description = utf8(exception.bstrDescription);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    if (!description.empty())
        return description;
    return failure_text(exception.scode != 0 ? exception.scode : result);
}

// Whether the failure says that Excel's process is no longer there.
bool excel_gone(HRESULT result)
{
    return result == RPC_E_DISCONNECTED || result == RPC_E_SERVER_DIED || result == RPC_E_SERVER_DIED_DNE
        || result == HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE) || result == HRESULT_FROM_WIN32(RPC_S_CALL_FAILED);
}

// Excel busy or closed: no more is to be read into the call that failed.
class ExcelUnavailable : public SpreadsheetError {
public:
    using SpreadsheetError::SpreadsheetError;
};

// Says what the program was doing and what the operator can do, never a code alone.
[[noreturn]] void call_failed(const std::string& action, HRESULT result, EXCEPINFO& exception)
{
    if (result == RPC_E_CALL_REJECTED || result == RPC_E_SERVERCALL_RETRYLATER)
        throw ExcelUnavailable("Excel was busy when " + action + ": " + BUSY);
    if (excel_gone(result))
        throw ExcelUnavailable("Excel was closed while " + action + ": " + GONE);
    throw SpreadsheetError("Excel failed at " + action + ": " + reason(result, exception) + "; " + CHECK_EXCEL);
}

// A VARIANT that clears itself.
class Variant {
public:
    Variant() { VariantInit(&value); }
    explicit Variant(long number) : Variant()
    {
        value.vt = VT_I4;
        value.lVal = number;
    }
    explicit Variant(double number) : Variant()
    {
        value.vt = VT_R8;
        value.dblVal = number;
    }
    explicit Variant(const std::wstring& text) : Variant()
    {
        value.vt = VT_BSTR;
        value.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (!value.bstrVal)
            throw std::bad_alloc();
    }
    static Variant boolean(bool on)
    {
        Variant made;
        made.value.vt = VT_BOOL;
        made.value.boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
        return made;
    }
    Variant(Variant&& other) noexcept : value(other.value) { VariantInit(&other.value); }
    Variant& operator=(Variant&&) = delete;
    ~Variant() { VariantClear(&value); }

    VARIANT value;
};

// An IDispatch reference that releases itself.
class Dispatch {
public:
    Dispatch() = default;
    // Takes a reference of its own on the object a VARIANT holds; null when it holds none.
    explicit Dispatch(const Variant& held) : object_(held.value.vt == VT_DISPATCH ? held.value.pdispVal : nullptr)
    {
        if (object_)
            object_->AddRef();
    }
    Dispatch(Dispatch&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Dispatch& operator=(Dispatch&& other) noexcept
    {
        std::swap(object_, other.object_);
        return *this;
    }
    ~Dispatch()
    {
        if (object_)
            object_->Release();
    }

    IDispatch* get() const { return object_; }
    IDispatch** put() { return &object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    IDispatch* object_ = nullptr;
};

// Calls `name` on `object` with the arguments in the object model's order; `action` says in the
// operator's words what was being done, should it fail.
Variant invoke(
    IDispatch* object, const wchar_t* name, WORD kind, std::vector<Variant>& arguments, const std::string& action)
{
    EXCEPINFO exception{};
    DISPID member = 0;
    LPOLESTR member_name = const_cast<LPOLESTR>(name);
    HRESULT result = object->GetIDsOfNames(IID_NULL, &member_name, 1, CALL_LOCALE, &member);
    if (FAILED(result))
        call_failed(action, result, exception);

    // IDispatch takes its arguments last first.
    std::vector<VARIANT> reversed;
    for (auto argument = arguments.rbegin(); argument != arguments.rend(); ++argument)
        reversed.push_back(argument->value);
    DISPPARAMS parameters{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    DISPID named_put = DISPID_PROPERTYPUT;
    if (kind == DISPATCH_PROPERTYPUT) {
        parameters.rgdispidNamedArgs = &named_put;
        parameters.cNamedArgs = 1;
    }
    Variant answer;
    UINT bad_argument = 0;
    result = object->Invoke(member, IID_NULL, CALL_LOCALE, kind, &parameters,
        kind == DISPATCH_PROPERTYPUT ? nullptr : &answer.value, &exception, &bad_argument);
    if (FAILED(result))
        call_failed(action, result, exception);
    return answer;
}

Variant get(IDispatch* object, const wchar_t* name, const std::string& action)
{
    std::vector<Variant> none;
    return invoke(object, name, DISPATCH_PROPERTYGET, none, action);
}

void put(IDispatch* object, const wchar_t* name, Variant value, const std::string& action)
{
    std::vector<Variant> arguments;
    arguments.push_back(std::move(value));
    invoke(object, name, DISPATCH_PROPERTYPUT, arguments, action);
}

Dispatch get_object(IDispatch* object, const wchar_t* name, const std::string& action)
{
    Dispatch found(get(object, name, action));
    if (!found)
        throw SpreadsheetError("Excel gave no object when " + action + "; " + CHECK_EXCEL);
    return found;
}

long whole_number(Variant value, const std::string& action)
{
    const HRESULT result = VariantChangeType(&value.value, &value.value, 0, VT_I4);
    if (FAILED(result))
        throw SpreadsheetError(
            "Excel gave no number when " + action + " (" + failure_text(result) + "); " + CHECK_EXCEL);
    return value.value.lVal;
}

bool truth(Variant value, const std::string& action)
{
    const HRESULT result = VariantChangeType(&value.value, &value.value, 0, VT_BOOL);
    if (FAILED(result))
        throw SpreadsheetError(
            "Excel gave no yes or no when " + action + " (" + failure_text(result) + "); " + CHECK_EXCEL);
    return value.value.boolVal != VARIANT_FALSE;
}

// COM on this thread for as long as the application is held. A thread that already has COM in
// another mode can still make the calls.
class ComApartment {
public:
    ComApartment() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComApartment()
    {
        if (initialised_)
            CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool initialised_;
};
}

struct ExcelApplication::Com {
    // Declared first so that it ends last, after the application has been released.
    ComApartment apartment;
    Dispatch application;

    Dispatch active_cell()
    {
        Dispatch cell;
        try {
            cell = Dispatch(get(application.get(), L"ActiveCell", "reading its active cell"));
        } catch (const ExcelUnavailable&) {
            throw;
        } catch (const SpreadsheetError& error) {
            throw SpreadsheetError(std::string(NO_ACTIVE_CELL) + " (" + error.what() + ")");
        }
        if (!cell)
            throw SpreadsheetError(NO_ACTIVE_CELL);
        return cell;
    }

    Dispatch active_column()
    {
        return get_object(active_cell().get(), L"EntireColumn", "reading the active cell's column");
    }
};

ExcelApplication::ExcelApplication() : com_(std::make_unique<Com>())
{
    CLSID excel{};
    if (FAILED(CLSIDFromProgID(PROGRAM_ID, &excel)))
        throw SpreadsheetError(NOT_INSTALLED);
    IUnknown* running = nullptr;
    if (FAILED(GetActiveObject(excel, nullptr, &running)) || !running)
        throw SpreadsheetError(NOT_RUNNING);
    const HRESULT result = running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(com_->application.put()));
    running->Release();
    if (FAILED(result) || !com_->application)
        throw SpreadsheetError("Excel does not offer its automation interface (" + failure_text(result)
            + "): repair or reinstall Excel, then try again");
}

ExcelApplication::~ExcelApplication() = default;

ExcelRoom ExcelApplication::writable_room()
{
    const std::string action = "reading where the active cell is";
    const Dispatch cell = com_->active_cell();
    const Dispatch sheet = get_object(com_->application.get(), L"ActiveSheet", action);
    if (truth(get(sheet.get(), L"ProtectContents", action), action))
        throw SpreadsheetError("The active sheet is protected: unprotect it in Excel (Review > Unprotect Sheet) or "
                               "choose another sheet, then try again");
    ExcelRoom room;
    room.row = whole_number(get(cell.get(), L"Row", action), action);
    room.column = whole_number(get(cell.get(), L"Column", action), action);
    room.rows = whole_number(get(get_object(sheet.get(), L"Rows", action).get(), L"Count", action), action);
    room.columns = whole_number(get(get_object(sheet.get(), L"Columns", action).get(), L"Count", action), action);
    return room;
}

void ExcelApplication::show()
{
    put(com_->application.get(), L"Visible", Variant::boolean(true), "showing its window");
}

void ExcelApplication::align_active_cell_left()
{
    put(com_->active_cell().get(), L"HorizontalAlignment", Variant(ALIGN_LEFT), "aligning the active cell left");
}

void ExcelApplication::set_active_value(const ExcelValue& value)
{
    Variant cell_value = std::holds_alternative<double>(value) ? Variant(std::get<double>(value))
                                                               : Variant(std::get<std::wstring>(value));
    put(com_->active_cell().get(), L"Value", std::move(cell_value), "writing the active cell");
}

double ExcelApplication::active_column_width()
{
    Variant width = get(com_->active_column().get(), L"ColumnWidth", "reading the active column's width");
    const HRESULT result = VariantChangeType(&width.value, &width.value, 0, VT_R8);
    if (FAILED(result))
        throw SpreadsheetError(
            "Excel gave no width for the active column (" + failure_text(result) + "); " + CHECK_EXCEL);
    return width.value.dblVal;
}

void ExcelApplication::set_active_column_width(double characters)
{
    put(com_->active_column().get(), L"ColumnWidth", Variant(characters), "widening the active column");
}

void ExcelApplication::select_offset(int rows, int columns)
{
    const std::string action = "moving the active cell " + std::to_string(rows) + " rows down and "
        + std::to_string(columns) + " columns right (a move off the edge of the sheet fails)";
    std::vector<Variant> offsets;
    offsets.emplace_back(static_cast<long>(rows));
    offsets.emplace_back(static_cast<long>(columns));
    const Dispatch target(
        invoke(com_->active_cell().get(), L"Offset", DISPATCH_PROPERTYGET | DISPATCH_METHOD, offsets, action));
    if (!target)
        throw SpreadsheetError("Excel gave no cell when " + action + "; " + CHECK_EXCEL);
    std::vector<Variant> none;
    invoke(target.get(), L"Select", DISPATCH_METHOD, none, action);
}
