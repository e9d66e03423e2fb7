#pragma once
// Excel through its COM automation server, the running instance registered as
// "Excel.Application", driven through plain IDispatch. No Qt here, so that the Windows check can
// compile and link this for real. Windows only; used on the thread that made it.

#include <memory>
#include <string>
#include <variant>

// What goes into a cell: a text is entered as typing it would be, a number as a number.
using ExcelValue = std::variant<std::wstring, double>;

// Excel's value for left horizontal alignment (xlLeft).
inline constexpr long ALIGN_LEFT = -4131;

// The running Excel the operator works in, attached on construction. Every operation works on
// Excel's active cell as it stands at the call. Every failure throws SpreadsheetError saying what
// failed and what the operator can do.
// The active cell's row and column and the active sheet's numbers of rows and columns, as Excel
// counts them (from 1).
struct ExcelRoom {
    long row = 0;
    long column = 0;
    long rows = 0;
    long columns = 0;
};

class ExcelApplication {
public:
    ExcelApplication();
    ~ExcelApplication();
    ExcelApplication(const ExcelApplication&) = delete;
    ExcelApplication& operator=(const ExcelApplication&) = delete;

    // Throws SpreadsheetError when the active sheet is protected.
    ExcelRoom writable_room();
    void show();
    void align_active_cell_left();
    void set_active_value(const ExcelValue& value);
    // ColumnWidth of the active cell's EntireColumn, in Excel's character widths.
    double active_column_width();
    void set_active_column_width(double characters);
    // ActiveCell.Offset(rows, columns).Select
    void select_offset(int rows, int columns);

private:
    struct Com;
    std::unique_ptr<Com> com_;
};
