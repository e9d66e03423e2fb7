#include "testbed/excel_standin/standin_objects.h"

#include "testbed/excel_standin/excel_constants.h"
#include "testbed/excel_standin/standin_dispatch.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

constexpr wchar_t object_defined_error[] = L"Application-defined or object-defined error";
constexpr wchar_t protected_sheet[] = L"The cell or chart you're trying to change is on a protected sheet. To make a "
                                      L"change, unprotect the sheet. You might be requested to enter a password.";
constexpr wchar_t width_refused[] = L"Unable to set the ColumnWidth property of the Range class";
constexpr wchar_t alignment_refused[] = L"Unable to set the HorizontalAlignment property of the Range class";
constexpr wchar_t more_than_one_cell[] = L"this on more than one cell";
constexpr wchar_t more_than_one_column[] = L"this over more than one column";
// XlHAlign: general, left, center, right, fill, justify, center across selection, distributed.
constexpr long horizontal_alignments[] = {excel::align_general, excel::align_left, -4108, -4152, 5, -4130, 7, -4117};

// What a range's Count counts: Excel's Rows and Columns, and EntireColumn's range, count rows or
// columns rather than cells.
enum class Counted { cells, rows, columns };

struct Area {
    Cell first;
    long rows;
    long columns;
    Counted counted;
};

Area cell_area(Cell cell) { return Area{cell, 1, 1, Counted::cells}; }

class Range final : public Dispatch<Range> {
public:
    static constexpr char class_name[] = "Range";

    Range(std::shared_ptr<Sheet> sheet, Area area) : Dispatch(std::move(sheet)), area_(area) {}

    static std::span<const Member<Range>> members()
    {
        static const Member<Range> table[] = {
            {.name = L"Value", .get = &Range::get_value, .put = &Range::put_value},
            {.name = L"HorizontalAlignment", .get = &Range::get_alignment, .put = &Range::put_alignment},
            {.name = L"EntireColumn", .get = &Range::get_entire_column},
            {.name = L"ColumnWidth", .get = &Range::get_column_width, .put = &Range::put_column_width},
            {.name = L"Offset", .parameters = {L"RowOffset", L"ColumnOffset"}, .get = &Range::get_offset},
            {.name = L"Select", .method = &Range::select},
            {.name = L"Row", .get = &Range::get_row},
            {.name = L"Column", .get = &Range::get_column},
            {.name = L"Count", .get = &Range::get_count},
        };
        return table;
    }

private:
    bool single_cell() const { return area_.rows == 1 && area_.columns == 1; }
    bool sheet_protected() const { return sheet().setup().protected_contents; }
    Variant range(Area area) const { return Variant::dispatch(new Range(shared_sheet(), area)); }

    // The area moved by whole rows and columns; none when part of it would be off the sheet.
    std::optional<Area> shifted(long long rows, long long columns) const
    {
        const long long first_row = area_.first.row + rows;
        const long long first_column = area_.first.column + columns;
        const SheetSetup& setup = sheet().setup();
        if (first_row < 1 || first_column < 1 || first_row + area_.rows - 1 > setup.rows
            || first_column + area_.columns - 1 > setup.columns)
            return std::nullopt;
        Area moved = area_;
        moved.first = {static_cast<long>(first_row), static_cast<long>(first_column)};
        return moved;
    }

    HRESULT get_value(Call& call)
    {
        if (!single_cell())
            return call.not_played(more_than_one_cell);
        return call.answer(sheet().value(area_.first));
    }

    HRESULT put_value(Call& call)
    {
        // A busy Excel answers nothing meanwhile: its thread is not taking calls.
        if (const DWORD hold = sheet().take_hold())
            Sleep(hold);
        if (sheet_protected())
            return call.excel_error(protected_sheet);
        if (!single_cell())
            return call.not_played(more_than_one_cell);
        if (!cell_takes(call.assigned().vt))
            return call.assigned_mismatch();
        sheet().write(area_.first, call.assigned());
        return S_OK;
    }

    HRESULT get_alignment(Call& call)
    {
        if (!single_cell())
            return call.not_played(more_than_one_cell);
        return call.answer(Variant::integer(sheet().alignment(area_.first)));
    }

    HRESULT put_alignment(Call& call)
    {
        if (sheet_protected())
            return call.excel_error(protected_sheet);
        if (!single_cell())
            return call.not_played(more_than_one_cell);
        Variant alignment;
        if (const HRESULT converted = call.assigned_as(VT_I4, alignment); FAILED(converted))
            return converted;
        if (std::ranges::find(horizontal_alignments, alignment.get().lVal) == std::end(horizontal_alignments))
            return call.excel_error(alignment_refused);
        sheet().align(area_.first, alignment.get().lVal);
        return S_OK;
    }

    HRESULT get_entire_column(Call& call)
    {
        return call.answer(range({{1, area_.first.column}, sheet().setup().rows, area_.columns, Counted::columns}));
    }

    HRESULT get_column_width(Call& call)
    {
        if (area_.columns != 1)
            return call.not_played(more_than_one_column);
        return call.answer(Variant::real(sheet().column_width(area_.first.column)));
    }

    HRESULT put_column_width(Call& call)
    {
        if (sheet_protected())
            return call.excel_error(protected_sheet);
        if (area_.columns != 1)
            return call.not_played(more_than_one_column);
        Variant width;
        if (const HRESULT converted = call.assigned_as(VT_R8, width); FAILED(converted))
            return converted;
        if (!(width.get().dblVal >= 0 && width.get().dblVal <= excel::widest_column))
            return call.excel_error(width_refused);
        sheet().set_column_width(area_.first.column, width.get().dblVal);
        return S_OK;
    }

    HRESULT get_offset(Call& call)
    {
        Variant rows = Variant::integer(0);
        Variant columns = Variant::integer(0);
        HRESULT converted = call.optional_argument_as(0, VT_I4, rows);
        if (SUCCEEDED(converted))
            converted = call.optional_argument_as(1, VT_I4, columns);
        if (FAILED(converted))
            return converted;
        const std::optional<Area> moved = shifted(rows.get().lVal, columns.get().lVal);
        if (!moved)
            return call.excel_error(object_defined_error);
        return call.answer(range(*moved));
    }

    HRESULT select(Call& call)
    {
        sheet().select(area_.first);
        return call.answer(Variant::boolean(true));
    }

    HRESULT get_row(Call& call) { return call.answer(Variant::integer(area_.first.row)); }
    HRESULT get_column(Call& call) { return call.answer(Variant::integer(area_.first.column)); }

    HRESULT get_count(Call& call)
    {
        const long count = area_.counted == Counted::rows ? area_.rows
            : area_.counted == Counted::columns           ? area_.columns
                                                          : area_.rows * area_.columns;
        return call.answer(Variant::integer(count));
    }

    Area area_;
};

class Worksheet final : public Dispatch<Worksheet> {
public:
    static constexpr char class_name[] = "Worksheet";

    explicit Worksheet(std::shared_ptr<Sheet> sheet) : Dispatch(std::move(sheet)) {}

    static std::span<const Member<Worksheet>> members()
    {
        static const Member<Worksheet> table[] = {
            {.name = L"Rows", .get = &Worksheet::get_rows},
            {.name = L"Columns", .get = &Worksheet::get_columns},
            {.name = L"ProtectContents", .get = &Worksheet::get_protect_contents},
        };
        return table;
    }

private:
    HRESULT get_rows(Call& call) { return call.answer(whole_sheet(Counted::rows)); }
    HRESULT get_columns(Call& call) { return call.answer(whole_sheet(Counted::columns)); }
    HRESULT get_protect_contents(Call& call)
    {
        return call.answer(Variant::boolean(sheet().setup().protected_contents));
    }

    Variant whole_sheet(Counted counted) const
    {
        const SheetSetup& setup = sheet().setup();
        return Variant::dispatch(new Range(shared_sheet(), {{1, 1}, setup.rows, setup.columns, counted}));
    }
};

class Application final : public Dispatch<Application> {
public:
    static constexpr char class_name[] = "Application";

    explicit Application(std::shared_ptr<Sheet> sheet) : Dispatch(std::move(sheet)) {}

    static std::span<const Member<Application>> members()
    {
        static const Member<Application> table[] = {
            {.name = L"Visible", .get = &Application::get_visible, .put = &Application::put_visible},
            {.name = L"ActiveCell", .get = &Application::get_active_cell},
            {.name = L"ActiveSheet", .get = &Application::get_active_sheet},
        };
        return table;
    }

private:
    bool workbook_open() const { return sheet().setup().workbook_open; }

    HRESULT get_visible(Call& call) { return call.answer(Variant::boolean(sheet().visible())); }

    HRESULT put_visible(Call& call)
    {
        Variant visible;
        if (const HRESULT converted = call.assigned_as(VT_BOOL, visible); FAILED(converted))
            return converted;
        sheet().set_visible(visible.get().boolVal != VARIANT_FALSE);
        return S_OK;
    }

    // With no workbook open there is no cell or sheet to give, and Excel gives Nothing: the
    // failure comes at the caller's next use of it.
    HRESULT get_active_cell(Call& call)
    {
        if (!workbook_open())
            return call.answer(Variant::dispatch(nullptr));
        return call.answer(Variant::dispatch(new Range(shared_sheet(), cell_area(sheet().active()))));
    }

    HRESULT get_active_sheet(Call& call)
    {
        return call.answer(Variant::dispatch(workbook_open() ? new Worksheet(shared_sheet()) : nullptr));
    }
};

}  // namespace

ComRef<IDispatch> make_application(std::shared_ptr<Sheet> sheet)
{
    return ComRef<IDispatch>(new Application(std::move(sheet)));
}
