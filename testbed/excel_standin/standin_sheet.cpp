#include "testbed/excel_standin/standin_sheet.h"

#include "testbed/excel_standin/excel_constants.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>

namespace {

struct CellType {
    VARTYPE type;
    const char* name;
    bool number;
};

// The types a cell takes. Excel's numbers are doubles; the others come back as they came: a date
// cell reads as VT_DATE, a currency cell as VT_CY.
constexpr CellType cell_types[] = {{VT_EMPTY, "VT_EMPTY", false}, {VT_BSTR, "VT_BSTR", false},
    {VT_BOOL, "VT_BOOL", false}, {VT_DATE, "VT_DATE", false}, {VT_CY, "VT_CY", false}, {VT_I1, "VT_I1", true},
    {VT_I2, "VT_I2", true}, {VT_I4, "VT_I4", true}, {VT_I8, "VT_I8", true}, {VT_INT, "VT_INT", true},
    {VT_UI1, "VT_UI1", true}, {VT_UI2, "VT_UI2", true}, {VT_UI4, "VT_UI4", true}, {VT_UI8, "VT_UI8", true},
    {VT_UINT, "VT_UINT", true}, {VT_R4, "VT_R4", true}, {VT_R8, "VT_R8", true}, {VT_DECIMAL, "VT_DECIMAL", true}};

const CellType* cell_type(VARTYPE type)
{
    const auto found = std::ranges::find(cell_types, type, &CellType::type);
    return found == std::end(cell_types) ? nullptr : found;
}

std::string number_text(double number)
{
    char text[32];
    const auto end = std::to_chars(std::begin(text), std::end(text), number).ptr;
    return std::string(text, end);
}

std::string escaped(const std::string& text)
{
    std::string result;
    for (const char c : text) {
        switch (c) {
        case '\\':
            result += "\\\\";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        case '\t':
            result += "\\t";
            break;
        default:
            result += c;
        }
    }
    return result;
}

Variant as_double(const VARIANT& value)
{
    Variant converted;
    change_variant_type(converted.get(), value, LOCALE_INVARIANT, VT_R8);
    return converted;
}

bool write_file(const std::wstring& path, const std::string& text)
{
    const HANDLE file
        = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool whole
        = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
    return CloseHandle(file) && whole;
}

std::string cell_text(Cell cell) { return std::to_string(cell.row) + ' ' + std::to_string(cell.column); }

// Numbers (dates as their serial numbers) with a decimal point whatever the locale, texts escaped
// to stay on their line.
std::string record_value(const VARIANT& value)
{
    switch (value.vt) {
    case VT_EMPTY:
        return {};
    case VT_BSTR:
        return escaped(utf8(std::wstring_view(value.bstrVal, SysStringLen(value.bstrVal))));
    case VT_BOOL:
        return value.boolVal ? "true" : "false";
    default:
        return number_text(as_double(value).get().dblVal);
    }
}

}  // namespace

bool cell_takes(VARTYPE type) { return cell_type(type) != nullptr; }

Sheet::Sheet(SheetSetup setup, std::wstring record_path)
    : setup_(setup)
    , record_path_(std::move(record_path))
    , active_(setup.active)
{
}

Variant Sheet::value(Cell cell) const
{
    const auto found = cells_.find(cell);
    return found == cells_.end() ? Variant() : found->second.value;
}

void Sheet::write(Cell cell, const VARIANT& arrived)
{
    Written written;
    copy_variant(written.arrived.get(), arrived);
    // A text that looks like a number stays a text: turning it into one is Excel's parsing, which
    // the stand-in leaves out so that the tests see what the export sent.
    written.value = cell_type(arrived.vt)->number ? as_double(arrived) : written.arrived;
    cells_[cell] = std::move(written);
}

double Sheet::column_width(long column) const
{
    const auto found = widths_.find(column);
    return found == widths_.end() ? setup_.standard_width : found->second;
}

long Sheet::alignment(Cell cell) const
{
    const auto found = alignments_.find(cell);
    return found == alignments_.end() ? excel::align_general : found->second;
}

DWORD Sheet::take_hold() { return std::exchange(setup_.hold_milliseconds, 0); }

std::string Sheet::record_text() const
{
    std::string text = "visible " + std::to_string(visible_ ? 1 : 0) + '\n';
    text += "active " + cell_text(active_) + '\n';
    text += "standard-width " + number_text(setup_.standard_width) + '\n';
    for (const auto& [cell, written] : cells_) {
        const std::string value = record_value(written.arrived.get());
        text += "cell " + cell_text(cell) + ' ' + cell_type(written.arrived.type())->name + (value.empty() ? "" : " ")
            + value + '\n';
    }
    for (const auto& [column, width] : widths_)
        text += "width " + std::to_string(column) + ' ' + number_text(width) + '\n';
    for (const auto& [cell, alignment] : alignments_)
        text += "align " + cell_text(cell) + ' ' + std::to_string(alignment) + '\n';
    for (const std::string& call : calls_)
        text += "call " + call + '\n';
    return text;
}

void Sheet::write_record() const
{
    if (record_path_.empty())
        return;
    const std::wstring partial = record_path_ + L".partial";
    if (!write_file(partial, record_text())
        || !MoveFileExW(partial.c_str(), record_path_.c_str(), MOVEFILE_REPLACE_EXISTING))
        std::fprintf(stderr, "excel_standin: cannot write the record %s (error %lu)\n", utf8(record_path_).c_str(),
            GetLastError());
}
