#pragma once
// The stand-in's one worksheet, and the record of it that the tests read back. The record's
// lines are described at the top of excel_standin.cpp.

#include "testbed/excel_standin/excel_constants.h"
#include "testbed/excel_standin/standin_com.h"

#include <map>
#include <string>
#include <vector>

// A cell by row and column, counted from 1 as Excel counts them.
struct Cell {
    long row = 1;
    long column = 1;
    auto operator<=>(const Cell&) const = default;
};

struct SheetSetup {
    long rows = excel::sheet_rows;
    long columns = excel::sheet_columns;
    // A new sheet's column width, in characters of the Normal style's font.
    double standard_width = 8.43;
    bool protected_contents = false;
    bool workbook_open = true;
    Cell active;
    // How long the next write of a cell is held before it is answered.
    DWORD hold_milliseconds = 0;
};

class Sheet {
public:
    Sheet(SheetSetup setup, std::wstring record_path);

    const SheetSetup& setup() const { return setup_; }

    bool visible() const { return visible_; }
    void set_visible(bool visible) { visible_ = visible; }

    Cell active() const { return active_; }
    void select(Cell cell) { active_ = cell; }

    // What Excel would give back for the cell: numbers as doubles, empty when never written.
    Variant value(Cell cell) const;
    // `arrived` is the value as the call brought it, by-reference already followed, of a type the
    // cell takes.
    void write(Cell cell, const VARIANT& arrived);

    double column_width(long column) const;
    void set_column_width(long column, double width) { widths_[column] = width; }

    long alignment(Cell cell) const;
    void align(Cell cell, long alignment) { alignments_[cell] = alignment; }

    // The hold to wait before the next write of a cell; none after it.
    DWORD take_hold();

    void log_call(std::string line) { calls_.push_back(std::move(line)); }
    // Rewrites the record whole, so that a reader never sees half of it.
    void write_record() const;

private:
    struct Written {
        Variant arrived;
        Variant value;
    };

    std::string record_text() const;

    SheetSetup setup_;
    std::wstring record_path_;
    bool visible_ = true;
    Cell active_;
    std::map<Cell, Written> cells_;
    std::map<long, double> widths_;
    std::map<Cell, long> alignments_;
    std::vector<std::string> calls_;
};

// Whether a cell takes a value of this type: a text, a number, a truth value, a date, a currency
// or nothing.
bool cell_takes(VARTYPE type);
