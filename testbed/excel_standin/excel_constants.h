#pragma once
// The names and numbers of Excel's automation that the stand-in and its check both use, as
// Excel publishes them.

#include <windows.h>

namespace excel {

// The class ID a running Excel registers its Application object under, and the ProgID for it.
inline constexpr wchar_t application_class_id[] = L"{00024500-0000-0000-C000-000000000046}";
inline constexpr wchar_t application_prog_id[] = L"Excel.Application";

// The scode of Excel's run-time error 1004 in the EXCEPINFO of a DISP_E_EXCEPTION.
inline constexpr SCODE runtime_error_1004 = static_cast<SCODE>(0x800A03ECu);

// A worksheet's size, and a column's widest in characters.
inline constexpr long sheet_rows = 1'048'576;
inline constexpr long sheet_columns = 16'384;
inline constexpr double widest_column = 255;

// XlHAlign.
inline constexpr long align_general = 1;
inline constexpr long align_left = -4131;

}  // namespace excel
