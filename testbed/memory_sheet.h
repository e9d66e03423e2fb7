#pragma once
// An in-memory spreadsheet for the export's tests: it records every cell written, the column
// widths, which cells were aligned left and the active cell, and can fail at the Nth call.

#include "export/spreadsheet.h"
#include "export/transferData.h"

#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

// A cell by row and column, counted from 0 (A1 is {0, 0}).
struct CellAt {
    int row = 0;
    int column = 0;
    auto operator<=>(const CellAt&) const = default;
};

class MemorySheet final : public Spreadsheet {
public:
    // A new column's width, as a new sheet's columns have.
    static constexpr double STANDARD_WIDTH = 8.43;

    std::map<CellAt, QVariant> cells;
    std::map<int, double> widths;
    std::set<CellAt> aligned_left;
    CellAt active;
    // The sheet's last cell, as in Calc and Excel.
    CellAt last_cell{1'048'575, 16'383};
    // Set to refuse every export as a protected sheet or a read-only document would.
    std::string refusal;
    int times_shown = 0;
    int times_flushed = 0;
    int calls = 0;

    // The nth call from now on (counting from 1, show included) throws SpreadsheetError with
    // `message`, and so does every call after it.
    void fail_at_call(int n, std::string message)
    {
        failing_call_ = calls + n;
        failure_ = std::move(message);
    }

    double width_of(int column) const
    {
        const auto found = widths.find(column);
        return found == widths.end() ? STANDARD_WIDTH : found->second;
    }

    SheetRoom writable_room() override
    {
        count_call();
        if (!refusal.empty())
            throw SpreadsheetError(refusal);
        return {active.row, active.column, last_cell.row, last_cell.column};
    }
    void show() override
    {
        count_call();
        ++times_shown;
    }
    void align_active_cell_left() override
    {
        count_call();
        aligned_left.insert(active);
    }
    void set_active_value(const QVariant& value) override
    {
        count_call();
        cells[active] = value;
    }
    double active_column_width() override
    {
        count_call();
        return width_of(active.column);
    }
    void set_active_column_width(double characters) override
    {
        count_call();
        widths[active.column] = characters;
    }
    // One character width per character, as in Excel; no call into the application.
    double characters_for(const QString& text) override { return static_cast<double>(text.size()); }
    void select_offset(int rows, int columns) override
    {
        count_call();
        const CellAt target{active.row + rows, active.column + columns};
        if (target.row < 0 || target.column < 0 || target.row > last_cell.row || target.column > last_cell.column)
            throw SpreadsheetError("the move would leave the sheet");
        active = target;
    }
    // Writes at once; counts the export's end.
    void flush() override
    {
        count_call();
        ++times_flushed;
    }

private:
    void count_call()
    {
        ++calls;
        if (failing_call_ && calls >= *failing_call_)
            throw SpreadsheetError(failure_);
    }

    std::optional<int> failing_call_;
    std::string failure_;
};

// Reaches `sheet` for the exports given `obtain()` or `connection`, counting how often one did.
class ExportsTo {
public:
    explicit ExportsTo(MemorySheet& sheet) : sheet_(sheet) {}
    ExportsTo(const ExportsTo&) = delete;
    ExportsTo& operator=(const ExportsTo&) = delete;

    SheetConnection::Obtain obtain()
    {
        return [this]() -> std::unique_ptr<Spreadsheet> {
            ++times_obtained;
            return std::make_unique<Handle>(sheet_);
        };
    }

    int times_obtained = 0;
    SheetConnection connection{obtain()};

private:
    // The application handle a connection keeps: the test keeps the sheet itself.
    class Handle final : public Spreadsheet {
    public:
        explicit Handle(MemorySheet& sheet) : sheet_(sheet) {}
        SheetRoom writable_room() override { return sheet_.writable_room(); }
        void show() override { sheet_.show(); }
        void align_active_cell_left() override { sheet_.align_active_cell_left(); }
        void set_active_value(const QVariant& value) override { sheet_.set_active_value(value); }
        double active_column_width() override { return sheet_.active_column_width(); }
        void set_active_column_width(double characters) override { sheet_.set_active_column_width(characters); }
        double characters_for(const QString& text) override { return sheet_.characters_for(text); }
        void select_offset(int rows, int columns) override { sheet_.select_offset(rows, columns); }
        void flush() override { sheet_.flush(); }

    private:
        MemorySheet& sheet_;
    };

    MemorySheet& sheet_;
};
