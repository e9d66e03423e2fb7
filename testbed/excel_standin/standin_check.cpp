// Checks that excel_standin plays a running Excel to a late-bound automation client: each case
// starts the stand-in with its options, finds it as a client finds Excel (CLSIDFromProgID, then
// GetActiveObject), drives it through IDispatch and reads its record back. Every failed
// expectation is printed as "want ..., got ..."; the exit code is 1 when any failed.
//
// Usage: standin_check [PATH-TO-excel_standin.exe]   (by default the one beside this program)

#include "testbed/excel_standin/excel_constants.h"
#include "testbed/excel_standin/standin_com.h"
#include "testbed/excel_standin/standin_process.h"

#include <windows.h>
#include <charconv>
#include <cstdio>
#include <functional>
#include <objbase.h>
#include <oleauto.h>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr int hold_seconds = 2;
// Must stay below hold_seconds in milliseconds (1000 against 2000 now), or a second write that was
// held as well would still count as quick.
constexpr ULONGLONG quick_answer_ms = 1'000;
// Compared as a prefix, so the rest of the description may be worded freely.
constexpr wchar_t protected_sheet_start[] = L"The cell or chart you're trying to change is on a protected sheet";

// Eight upper-case digits with no 0x: DISP_E_UNKNOWNNAME becomes 80020006, the same form as the
// codes in the record's call lines.
std::string hex(HRESULT code)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(code));
    return text;
}

// std::to_chars without a precision writes the shortest text that reads back as the same double,
// whatever the locale: 42.0 gives 42 and 123000.5 gives 123000.5. expect_value compares these
// texts, so rounding here would let unequal numbers pass as equal. No terminator is written, which
// is why the string is built from the end pointer.
std::string number(double value)
{
    char text[32];
    return std::string(text, std::to_chars(std::begin(text), std::end(text), value).ptr);
}

// A value as the messages show it, its VARIANT type first.
std::string describe(const VARIANT& value)
{
    // The type in front is part of what expect_value compares: a long 42 gives "VT_I4 42" and a
    // double 42 gives "VT_R8 42", so the two don't match.
    switch (value.vt) {
    case VT_EMPTY:
        return "VT_EMPTY";
    case VT_BSTR:
        // The length comes from the BSTR itself, so a text with an embedded zero is shown whole,
        // and a null BSTR, whose length is 0, shows as an empty text.
        return "VT_BSTR \"" + utf8(std::wstring_view(value.bstrVal, SysStringLen(value.bstrVal))) + '"';
    case VT_BOOL:
        return std::string("VT_BOOL ") + (value.boolVal ? "true" : "false");
    case VT_I4:
        return "VT_I4 " + std::to_string(value.lVal);
    case VT_R8:
        return "VT_R8 " + number(value.dblVal);
    case VT_DISPATCH:
        // Objects have no identity here: any two that aren't null describe alike, and a null one
        // is what Visual Basic calls Nothing.
        return value.pdispVal ? "an object" : "Nothing";
    default:
        // The value is left out, so two values of the same unlisted type describe alike. Give a
        // type its own case above before expecting a particular value of it.
        return "VARIANT type " + std::to_string(value.vt);
    }
}

// -- A late-bound client ---------------------------------------------------------------------------

struct Answer {
    // Starts as a failure, so an Answer that no call has filled can't pass for a success.
    HRESULT result = E_FAIL;
    Variant value;
    // The scode and the description are filled in when the result is DISP_E_EXCEPTION; otherwise
    // they keep these defaults.
    SCODE scode = S_OK;
    std::wstring description;
};

// The running Excel's Application object, as a client finds it; `failure` says why not.
ComRef<IDispatch> running_excel(HRESULT& failure)
{
    CLSID class_id{};
    ComRef<IUnknown> unknown;
    ComRef<IDispatch> application;
    failure = CLSIDFromProgID(excel::application_prog_id, &class_id);
    if (SUCCEEDED(failure))
        failure = GetActiveObject(class_id, nullptr, unknown.put());
    // GetActiveObject hands out an IUnknown, while every call in these cases goes through
    // IDispatch.
    if (SUCCEEDED(failure))
        failure = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(application.put()));
    return application;
}

// `names`: the member's, then its named arguments'. `arguments` in IDispatch's order, last first.
Answer invoke(IDispatch* object, std::vector<const wchar_t*> names, WORD kind, std::vector<Variant> arguments,
    std::vector<DISPID> named = {})
{
    Answer answer;
    // A null object is answered without a call. This lets cases chain calls such as
    // get(object_at(...)) without testing each step: a lost object turns up as E_POINTER in the
    // expectation at the end of the chain.
    if (!object) {
        answer.result = E_POINTER;
        return answer;
    }
    // One GetIDsOfNames call resolves the member and its argument names together, because the ids
    // of named arguments have meaning only for that member. ids[0] is the member and the rest
    // follow the order of `names`.
    std::vector<DISPID> ids(names.size());
    answer.result = object->GetIDsOfNames(IID_NULL, const_cast<LPOLESTR*>(names.data()),
        static_cast<UINT>(names.size()), LOCALE_USER_DEFAULT, ids.data());
    // The lookup's own code stays in the answer, so an unknown name reaches the caller as
    // DISP_E_UNKNOWNNAME without Invoke being tried.
    if (FAILED(answer.result))
        return answer;
    // DISPPARAMS pairs the named ids with the first entries of the argument array, so `arguments`
    // must begin with the values for `named`, then those for the names after the member. For
    // Offset(ColumnOffset:=3), `named` ends up with the one id of ColumnOffset, which belongs to
    // the single argument 3.
    named.insert(named.end(), ids.begin() + 1, ids.end());
    std::vector<VARIANT> passed;
    // These are plain struct copies that share strings and objects with `arguments`. That vector
    // keeps ownership and outlives the Invoke call, so the copies must not be cleared.
    for (Variant& argument : arguments)
        passed.push_back(argument.get());
    DISPPARAMS parameters{
        passed.data(), named.data(), static_cast<UINT>(passed.size()), static_cast<UINT>(named.size())};
    // Zeroed because its three strings are freed below whatever Invoke returns, and SysFreeString
    // accepts null.
    EXCEPINFO exception{};
    UINT argument_error = 0;
    answer.result = object->Invoke(
        ids[0], IID_NULL, LOCALE_USER_DEFAULT, kind, &parameters, &answer.value.get(), &exception, &argument_error);
    // The exception record has meaning for this one result; other failures are told by the HRESULT
    // alone.
    if (answer.result == DISP_E_EXCEPTION) {
        answer.scode = exception.scode;
        answer.description = exception.bstrDescription ? exception.bstrDescription : L"";
    }
    // Invoke's caller owns the exception's strings. The description was copied above, so it may go
    // now.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    return answer;
}

// Positional arguments in source order.
Answer get(IDispatch* object, const wchar_t* member, std::vector<Variant> arguments = {})
{
    // Turns source order into IDispatch's order: Offset(2, 1) is passed as {1, 2}. Callers can
    // then write arguments as they would appear in Visual Basic.
    return invoke(object, {member}, DISPATCH_PROPERTYGET, {arguments.rbegin(), arguments.rend()});
}

Answer get_named(IDispatch* object, const wchar_t* member, const wchar_t* parameter, Variant value)
{
    // With a single argument there is no order to turn round; invoke resolves the parameter's name
    // to its id along with the member's.
    return invoke(object, {member, parameter}, DISPATCH_PROPERTYGET, {std::move(value)});
}

Answer put(IDispatch* object, const wchar_t* member, Variant value)
{
    // A property put passes its new value as an argument named DISPID_PROPERTYPUT.
    // names_and_arguments leaves that name out on purpose and expects DISP_E_PARAMNOTFOUND.
    return invoke(object, {member}, DISPATCH_PROPERTYPUT, {std::move(value)}, {DISPID_PROPERTYPUT});
}

Answer call(IDispatch* object, const wchar_t* member) { return invoke(object, {member}, DISPATCH_METHOD, {}); }

// Failure, a value that is no object and Nothing all give an empty reference. Where the difference
// matters, check the Answer itself.
ComRef<IDispatch> object_of(const Answer& answer)
{
    const VARIANT& value = answer.value.get();
    if (FAILED(answer.result) || value.vt != VT_DISPATCH || !value.pdispVal)
        return {};
    // The answer keeps its own reference and is often a temporary, as in object_at, so the
    // returned ComRef needs one that outlasts it.
    value.pdispVal->AddRef();
    return ComRef<IDispatch>(value.pdispVal);
}

// Drops the HRESULT of a failed get. The next call through the empty reference then reports
// E_POINTER rather than the first cause.
ComRef<IDispatch> object_at(IDispatch* object, const wchar_t* member, std::vector<Variant> arguments = {})
{
    return object_of(get(object, member, std::move(arguments)));
}

// -- Expectations ------------------------------------------------------------------------------------

class Checker {
public:
    // One Checker serves the whole run, so the name and the failure flag must be reset before a
    // case's first expectation.
    void begin(std::string name)
    {
        case_name_ = std::move(name);
        case_failed_ = false;
    }
    bool case_failed() const { return case_failed_; }

    // A failed expectation is printed and remembered but doesn't stop the case, so one run can
    // show several failures and the code after it must cope with missing objects.
    void expect(bool holds, const std::string& what, const std::string& want, const std::string& got)
    {
        if (holds)
            return;
        case_failed_ = true;
        std::printf("FAIL %s: %s: want %s, got %s\n", case_name_.c_str(), what.c_str(), want.c_str(), got.c_str());
    }

    // Compares descriptions rather than VARIANTs, so both type and value must match. A failed call
    // gives a text such as "failure 800A03EC", which no description equals, so it can't pass by
    // accident even when an empty value is wanted.
    void expect_value(const std::string& what, const Answer& answer, const Variant& want)
    {
        const std::string got = FAILED(answer.result) ? "failure " + hex(answer.result) : describe(answer.value.get());
        expect(got == describe(want.get()), what, describe(want.get()), got);
    }

    void expect_ok(const std::string& what, const Answer& answer)
    {
        expect(SUCCEEDED(answer.result), what, "success", outcome(answer));
    }

    // All three parts are needed: the exception result, Excel's 1004 as the scode, and a text. A
    // bare failing HRESULT doesn't count as an Excel error.
    void expect_excel_error(const std::string& what, const Answer& answer)
    {
        expect(answer.result == DISP_E_EXCEPTION && answer.scode == excel::runtime_error_1004
                && !answer.description.empty(),
            what, "DISP_E_EXCEPTION, scode " + hex(excel::runtime_error_1004) + " and a description", outcome(answer));
    }

    void expect_object(const std::string& what, const Answer& answer)
    {
        expect(object_of(answer).get() != nullptr, what, "an object", outcome(answer));
    }

    // Wants the exact HRESULT, not just any failure, so a call refused for the wrong reason fails
    // the case.
    void expect_failure(const std::string& what, HRESULT got, HRESULT want)
    {
        expect(got == want, what, hex(want), hex(got));
    }

    // The whole line must match, but it may stand anywhere in the record; calls_in_order is where
    // the order is checked.
    void expect_line(const std::vector<std::string>& record, const std::string& line)
    {
        bool found = false;
        for (const std::string& recorded : record)
            found = found || recorded == line;
        expect(found, "the record", "the line \"" + line + '"', "no such line");
    }

    void expect_no_line_starting(const std::vector<std::string>& record, const std::string& start)
    {
        // rfind with position 0 tries the start of the line and nothing further, which makes it a
        // prefix test. Each line that matches is reported as a failure of its own.
        for (const std::string& recorded : record)
            expect(recorded.rfind(start, 0) != 0, "the record", "no line starting \"" + start + '"', recorded);
    }

private:
    // For messages only. A success shows the value too, because an expectation may have wanted a
    // failure or an object instead.
    static std::string outcome(const Answer& answer)
    {
        if (SUCCEEDED(answer.result))
            return "success, " + describe(answer.value.get());
        std::string text = hex(answer.result);
        if (answer.result == DISP_E_EXCEPTION)
            text += ", scode " + hex(answer.scode) + ", \"" + utf8(answer.description) + '"';
        return text;
    }

    std::string case_name_;
    bool case_failed_ = false;
};

// -- The cases ---------------------------------------------------------------------------------------

struct Session {
    // Checker and StandIn are borrowed from run and must outlive the session; `excel` is the
    // session's own reference.
    Checker& check;
    StandIn& standin;
    ComRef<IDispatch> excel;

    ComRef<IDispatch> active_cell() const { return object_at(excel.get(), L"ActiveCell"); }
    ComRef<IDispatch> sheet() const { return object_at(excel.get(), L"ActiveSheet"); }
};

// The options and the function belong together: the cell numbers a function expects follow from
// the --active cell its case is started with.
struct Case {
    std::string name;
    std::vector<std::wstring> options;
    std::function<void(Session&)> run;
};

// Set by hand because the value must travel as a VT_I2.
Variant short_integer(short value)
{
    Variant made;
    made.get().vt = VT_I2;
    made.get().iVal = value;
    return made;
}

// The Variant holds the pointer, not the number, so the caller's double must stay alive and in
// place until the last call that sends it.
Variant real_by_reference(double* value)
{
    Variant made;
    made.get().vt = VT_R8 | VT_BYREF;
    made.get().pdblVal = value;
    return made;
}

void written_values_read_back(Session& session)
{
    // Declared before the table because one of its rows points at this variable.
    double referenced = 0.25;
    struct Written {
        const char* what;
        Variant sent;
        Variant read_back;
        std::string record;
    };
    // From B2 rightwards. Excel's numbers come back as doubles; a text stays as it was sent.
    const Written table[] = {
        {"a text that looks like a number", Variant::text(L"1.23E+05"), Variant::text(L"1.23E+05"),
            "cell 2 2 VT_BSTR 1.23E+05"},
        {"a double", Variant::real(123000.5), Variant::real(123000.5), "cell 2 3 VT_R8 123000.5"},
        {"a long", Variant::integer(42), Variant::real(42), "cell 2 4 VT_I4 42"},
        {"a short", short_integer(-7), Variant::real(-7), "cell 2 5 VT_I2 -7"},
        {"a double by reference", real_by_reference(&referenced), Variant::real(0.25), "cell 2 6 VT_R8 0.25"},
        {"a text with a tab and a line feed", Variant::text(L"a\tb\nc"), Variant::text(L"a\tb\nc"),
            "cell 2 7 VT_BSTR a\\tb\\nc"},
        {"a truth value", Variant::boolean(true), Variant::boolean(true), "cell 2 8 VT_BOOL true"},
    };
    // Fetched once and kept as the fixed origin. Offset is counted from B2 for every row, not from
    // the cell written last.
    const ComRef<IDispatch> start = session.active_cell();
    long column = 0;
    // `column` runs from 0 to 6, so the rows land in columns 2 to 8 of row 2. The cell numbers in
    // the record texts depend on this order: moving or inserting a row in the table means
    // renumbering them.
    for (const Written& row : table) {
        const ComRef<IDispatch> cell
            = object_at(start.get(), L"Offset", {Variant::integer(0), Variant::integer(column++)});
        session.check.expect_ok(std::string("writing ") + row.what, put(cell.get(), L"Value", row.sent));
        session.check.expect_value(std::string("reading back ") + row.what, get(cell.get(), L"Value"), row.read_back);
    }
    // Offset(1) from B2 is B3, below the written row. An untouched cell reads as VT_EMPTY, not as
    // an empty text or 0.
    session.check.expect_value(
        "an unwritten cell", get(object_at(start.get(), L"Offset", {Variant::integer(1)}).get(), L"Value"), Variant());
    const std::vector<std::string> record = session.standin.record_lines();
    for (const Written& row : table)
        session.check.expect_line(record, row.record);
    // Offset and writing leave the active cell alone, so it is still B2.
    session.check.expect_line(record, "active 2 2");
}

void select_moves_the_active_cell(Session& session)
{
    // `take` is a function because the moves differ in how they pass arguments: two, one, none, by
    // name, or as text. `row` and `column` are where the active cell should be afterwards, not the
    // distance moved.
    struct Move {
        const char* offset;
        std::function<Answer(IDispatch*)> take;
        long row;
        long column;
    };
    // From A1, each from where the one before left the active cell.
    const Move table[] = {
        {"Offset(2, 1)",
            [](IDispatch* cell) {
                return get(cell, L"Offset", {Variant::integer(2), Variant::integer(1)});
            },
            3, 2},
        {"Offset(1)", [](IDispatch* cell) { return get(cell, L"Offset", {Variant::integer(1)}); }, 4, 2},
        {"Offset()", [](IDispatch* cell) { return get(cell, L"Offset"); }, 4, 2},
        {"Offset(ColumnOffset:=3)",
            [](IDispatch* cell) { return get_named(cell, L"Offset", L"ColumnOffset", Variant::integer(3)); }, 4, 5},
        {"Offset(\"-1\", 0)",
            [](IDispatch* cell) {
                return get(cell, L"Offset", {Variant::text(L"-1"), Variant::integer(0)});
            },
            3, 5},
    };
    // The moves build on each other: (1, 1) goes to (3, 2), (4, 2), stays at (4, 2), then (4, 5)
    // and (3, 5). An omitted argument counts as 0. Changing one move shifts the expected cells of
    // the later ones.
    for (const Move& move : table) {
        const ComRef<IDispatch> target = object_of(move.take(session.active_cell().get()));
        session.check.expect_ok(std::string(move.offset) + ".Select", call(target.get(), L"Select"));
        // Fetched again, since the cell that was active before Select would still give its old row
        // and column.
        const ComRef<IDispatch> active = session.active_cell();
        const std::string after = std::string(" after ") + move.offset + ".Select";
        session.check.expect_value("ActiveCell.Row" + after, get(active.get(), L"Row"), Variant::integer(move.row));
        session.check.expect_value(
            "ActiveCell.Column" + after, get(active.get(), L"Column"), Variant::integer(move.column));
    }
    session.check.expect_line(session.standin.record_lines(), "active 3 5");
}

// `rows` and `columns` are the arguments to Offset, not the size of the sheet; that comes from
// `options`. For example, from A10 on a 10-row sheet one row down would be row 11 and is refused,
// while from A9 it is row 10, still on the sheet.
struct Edge {
    std::string name;
    std::vector<std::wstring> options;
    long rows;
    long columns;
    bool refused;
};

// Excel refuses an Offset that would leave the sheet with run-time error 1004.
const Edge edges[] = {
    {"above the first row", {L"--active", L"A1"}, -1, 0, true},
    {"left of the first column", {L"--active", L"C1"}, 0, -3, true},
    {"past the last row of a 10-row sheet", {L"--rows", L"10", L"--active", L"A10"}, 1, 0, true},
    {"onto the last row of a 10-row sheet", {L"--rows", L"10", L"--active", L"A9"}, 1, 0, false},
    {"past the last column of a 5-column sheet", {L"--columns", L"5", L"--active", L"5,5"}, 0, 1, true},
    {"past Excel's last row", {L"--active", L"A1048576"}, 1, 0, true},
    {"past Excel's last column", {L"--active", L"XFD1"}, 0, 1, true},
    {"back from Excel's last cell", {L"--active", L"XFD1048576"}, -1, -1, false},
};

void offset_at_the_edge(Session& session, const Edge& edge)
{
    const Answer moved
        = get(session.active_cell().get(), L"Offset", {Variant::integer(edge.rows), Variant::integer(edge.columns)});
    // An allowed move only has to give an object here; where Offset lands is checked in
    // select_moves_the_active_cell.
    if (edge.refused)
        session.check.expect_excel_error("Offset " + edge.name, moved);
    else
        session.check.expect_object("Offset " + edge.name, moved);
}

void column_widths(Session& session)
{
    // The case starts at C5, hence column 3 below. The row of EntireColumn is 1, not 5, because
    // its range begins at the top of the sheet.
    const ComRef<IDispatch> cell = session.active_cell();
    const ComRef<IDispatch> column = object_at(cell.get(), L"EntireColumn");
    session.check.expect_value("a new column's width", get(column.get(), L"ColumnWidth"), Variant::real(8.43));
    // EntireColumn's range counts columns, as Excel's Columns does.
    session.check.expect_value("EntireColumn.Count", get(column.get(), L"Count"), Variant::integer(1));
    session.check.expect_value("EntireColumn.Row", get(column.get(), L"Row"), Variant::integer(1));
    session.check.expect_value("EntireColumn.Column", get(column.get(), L"Column"), Variant::integer(3));
    // `kept` is the width the column should have after an accepted put; nullopt marks a put that
    // must be refused.
    struct Width {
        const char* what;
        Variant sent;
        std::optional<double> kept;
    };
    const Width table[] = {
        {"20.5", Variant::real(20.5), 20.5},
        {"0, a hidden column", Variant::real(0), 0},
        {"255, the widest", Variant::real(255), 255},
        {"255.5, past the widest", Variant::real(255.5), std::nullopt},
        {"-1", Variant::real(-1), std::nullopt},
        {"a long 30", Variant::integer(30), 30},
        {"a text \"12\"", Variant::text(L"12"), 12},
    };
    // The width expected at each step, starting from the standard 8.43. A refused put leaves it as
    // it was, so the rows give 20.5, 0, 255, 255, 255, 30 and 12.
    double width = 8.43;
    for (const Width& row : table) {
        const Answer set = put(column.get(), L"ColumnWidth", row.sent);
        const std::string what = std::string("EntireColumn.ColumnWidth = ") + row.what;
        if (row.kept)
            session.check.expect_ok(what, set);
        else
            session.check.expect_excel_error(what, set);
        width = row.kept.value_or(width);
        session.check.expect_value(
            "the column's width after " + what, get(column.get(), L"ColumnWidth"), Variant::real(width));
        // A width belongs to the column, so the cell must report what was set through
        // EntireColumn.
        session.check.expect_value(
            "the cell's width after " + what, get(cell.get(), L"ColumnWidth"), Variant::real(width));
    }
    // D5, in column 4. Here the width is set through a single cell instead of EntireColumn, and
    // the record must still name the column.
    const ComRef<IDispatch> next = object_at(cell.get(), L"Offset", {Variant::integer(0), Variant::integer(1)});
    session.check.expect_ok("a cell's ColumnWidth = 9.5", put(next.get(), L"ColumnWidth", Variant::real(9.5)));
    const std::vector<std::string> record = session.standin.record_lines();
    // 12 is the last width that column 3 accepted, sent as a text and recorded as a number.
    session.check.expect_line(record, "width 3 12");
    session.check.expect_line(record, "width 4 9.5");
}

void standard_width(Session& session)
{
    // No width has been set, so the 10.5 read here can come only from the --width-of-standard
    // option.
    const ComRef<IDispatch> column = object_at(session.active_cell().get(), L"EntireColumn");
    session.check.expect_value("a new column's width", get(column.get(), L"ColumnWidth"), Variant::real(10.5));
    session.check.expect_line(session.standin.record_lines(), "standard-width 10.5");
}

void horizontal_alignment(Session& session)
{
    const ComRef<IDispatch> cell = session.active_cell();
    // B3, a neighbour that is never aligned, to show that the setting stays with the one cell.
    const ComRef<IDispatch> below = object_at(cell.get(), L"Offset", {Variant::integer(1)});
    session.check.expect_value("a new cell's HorizontalAlignment", get(cell.get(), L"HorizontalAlignment"),
        Variant::integer(excel::align_general));
    session.check.expect_ok(
        "HorizontalAlignment = xlLeft", put(cell.get(), L"HorizontalAlignment", Variant::integer(excel::align_left)));
    session.check.expect_value("HorizontalAlignment after xlLeft", get(cell.get(), L"HorizontalAlignment"),
        Variant::integer(excel::align_left));
    session.check.expect_excel_error(
        "HorizontalAlignment = 12345, no XlHAlign", put(cell.get(), L"HorizontalAlignment", Variant::integer(12345)));
    // A refused put must not disturb the earlier value, so the cell still reads xlLeft.
    session.check.expect_value("HorizontalAlignment after 12345", get(cell.get(), L"HorizontalAlignment"),
        Variant::integer(excel::align_left));
    session.check.expect_value("the cell below's HorizontalAlignment", get(below.get(), L"HorizontalAlignment"),
        Variant::integer(excel::align_general));
    const std::vector<std::string> record = session.standin.record_lines();
    // -4131 is the value of xlLeft, set above. The cell below was read but not written, and
    // reading must leave no align line.
    session.check.expect_line(record, "align 2 2 -4131");
    session.check.expect_no_line_starting(record, "align 3 2");
}

struct Size {
    std::string name;
    std::vector<std::wstring> options;
    long rows;
    long columns;
};

const Size sizes[] = {
    {"Excel's", {}, 1'048'576, 16'384},
    {"100 by 20", {L"--rows", L"100", L"--columns", L"20"}, 100, 20},
};

void sheet_size(Session& session, const Size& size)
{
    const ComRef<IDispatch> sheet = session.sheet();
    session.check.expect_value(
        "Rows.Count", get(object_at(sheet.get(), L"Rows").get(), L"Count"), Variant::integer(size.rows));
    session.check.expect_value(
        "Columns.Count", get(object_at(sheet.get(), L"Columns").get(), L"Count"), Variant::integer(size.columns));
    // Without --protected a sheet reports itself unprotected, the counterpart of the first check
    // in protected_sheet.
    session.check.expect_value("ProtectContents", get(sheet.get(), L"ProtectContents"), Variant::boolean(false));
}

void protected_sheet(Session& session)
{
    session.check.expect_value(
        "ProtectContents", get(session.sheet().get(), L"ProtectContents"), Variant::boolean(true));
    const ComRef<IDispatch> cell = session.active_cell();
    struct Write {
        const wchar_t* member;
        Variant value;
    };
    const Write table[] = {
        {L"Value", Variant::text(L"x")},
        {L"HorizontalAlignment", Variant::integer(excel::align_left)},
        {L"ColumnWidth", Variant::real(20)},
    };
    for (const Write& write : table) {
        const Answer refused = put(cell.get(), write.member, write.value);
        const std::string what = utf8(write.member) + " on a protected sheet";
        session.check.expect_excel_error(what, refused);
        // Checks the wording on top of the scode, because 1004 is also what an Offset off the
        // sheet gives.
        session.check.expect(refused.description.rfind(protected_sheet_start, 0) == 0, what + "'s description",
            utf8(protected_sheet_start) + "...", '"' + utf8(refused.description) + '"');
    }
    session.check.expect_value("the cell's Value after the refusal", get(cell.get(), L"Value"), Variant());
    // Selecting locked cells stays allowed, as Excel's protection allows by default.
    session.check.expect_ok(
        "Offset(1, 0).Select", call(object_at(cell.get(), L"Offset", {Variant::integer(1)}).get(), L"Select"));
    const std::vector<std::string> record = session.standin.record_lines();
    // Row 3, column 2 is B3, one below the B2 the case starts at, so the Select took effect
    // despite the protection.
    session.check.expect_line(record, "active 3 2");
    // The refused puts must leave no trace among the recorded cell states. The space after each
    // word makes it match as a whole word, and lines of the "call " kind are not affected.
    for (const char* start : {"cell ", "align ", "width "})
        session.check.expect_no_line_starting(record, start);
}

void no_workbook(Session& session)
{
    // With no workbook open both properties succeed and give Nothing. A client therefore has to
    // test the object, not the HRESULT.
    session.check.expect_value("ActiveCell", get(session.excel.get(), L"ActiveCell"), Variant::dispatch(nullptr));
    session.check.expect_value("ActiveSheet", get(session.excel.get(), L"ActiveSheet"), Variant::dispatch(nullptr));
    session.check.expect_value("Visible", get(session.excel.get(), L"Visible"), Variant::boolean(true));
}

void visible(Session& session)
{
    struct Shown {
        const char* what;
        Variant sent;
        bool visible;
    };
    // The values alternate, so each put has to change the state and an ignored one is noticed.
    // Numbers are accepted but read back as truth values: a long 1 gives true.
    const Shown table[] = {
        {"False", Variant::boolean(false), false},
        {"a long 1", Variant::integer(1), true},
        {"a long 0", Variant::integer(0), false},
    };
    session.check.expect_value("Visible at the start", get(session.excel.get(), L"Visible"), Variant::boolean(true));
    for (const Shown& row : table) {
        const std::string what = std::string("Visible = ") + row.what;
        session.check.expect_ok(what, put(session.excel.get(), L"Visible", row.sent));
        session.check.expect_value(
            "Visible after " + what, get(session.excel.get(), L"Visible"), Variant::boolean(row.visible));
    }
    // The last put was a long 0, and the record writes the state as a digit.
    session.check.expect_line(session.standin.record_lines(), "visible 0");
}

void names_and_arguments(Session& session)
{
    const ComRef<IDispatch> cell = session.active_cell();
    struct Refusal {
        const char* what;
        // Deferred so that the attempts run in the loop below, after the cell has been given its
        // "x".
        std::function<Answer()> attempt;
        HRESULT want;
    };
    const Refusal table[] = {
        {"an unknown member", [&] { return get(cell.get(), L"Formula"); }, DISP_E_UNKNOWNNAME},
        {"an unknown named argument",
            [&] { return get_named(cell.get(), L"Offset", L"RowIndex", Variant::integer(1)); }, DISP_E_UNKNOWNNAME},
        {"a put whose value is not named DISPID_PROPERTYPUT",
            [&] { return invoke(cell.get(), {L"Value"}, DISPATCH_PROPERTYPUT, {Variant::text(L"y")}); },
            DISP_E_PARAMNOTFOUND},
        {"a method called as a property", [&] { return get(cell.get(), L"Select"); }, DISP_E_MEMBERNOTFOUND},
        {"a text that is no number as Offset's row",
            [&] { return get(cell.get(), L"Offset", {Variant::text(L"down")}); }, DISP_E_TYPEMISMATCH},
        {"three arguments to Offset",
            [&] {
                return get(cell.get(), L"Offset", {Variant::integer(1), Variant::integer(1), Variant::integer(1)});
            },
            DISP_E_BADPARAMCOUNT},
    };
    session.check.expect_ok("a name in lower case", put(cell.get(), L"value", Variant::text(L"x")));
    session.check.expect_value("a name in upper case", get(cell.get(), L"VALUE"), Variant::text(L"x"));
    // Only the HRESULT is compared. Each kind of misuse has its own code, so a client can tell a
    // wrong name from a wrong type or a wrong number of arguments.
    for (const Refusal& refusal : table)
        session.check.expect_failure(refusal.what, refusal.attempt().result, refusal.want);
    // One of the refused calls tried to put "y"; the value must still be the "x" written before.
    session.check.expect_value("the cell after the refusals", get(cell.get(), L"Value"), Variant::text(L"x"));
    // A failed name lookup is recorded too, with "name" in place of the kind of call, since it
    // never gets as far as Invoke.
    session.check.expect_line(session.standin.record_lines(), "call Range Formula name 80020006");
}

void calls_in_order(Session& session)
{
    const ComRef<IDispatch> cell = session.active_cell();
    // The case starts at A1, so the Offset(-1) that follows would leave the sheet and is refused
    // on purpose. The answers are ignored here because the record itself is what is checked.
    put(cell.get(), L"Value", Variant::integer(1));
    get(cell.get(), L"Offset", {Variant::integer(-1)});
    call(object_at(cell.get(), L"Offset", {Variant::integer(1)}).get(), L"Select");
    // One entry for each call above, beginning with the ActiveCell that active_cell asks for. The
    // refused Offset shows its scode: 800A03EC ends in 03EC, which is 1004 in hexadecimal. A call
    // added to this case needs its line here.
    const std::vector<std::string> want{"call Application ActiveCell get ok", "call Range Value put ok",
        "call Range Offset get 800A03EC", "call Range Offset get ok", "call Range Select method ok"};
    std::vector<std::string> got;
    // The record holds lines of other kinds as well, such as "active", so these are left out
    // before comparing.
    for (const std::string& line : session.standin.record_lines())
        if (line.rfind("call ", 0) == 0)
            got.push_back(line);
    const auto joined = [](const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines)
            text += '[' + line + ']';
        return text;
    };
    // Compares the whole lists, so a missing, extra or misplaced call fails the case.
    session.check.expect(got == want, "the record's calls", joined(want), joined(got));
}

void held_write(Session& session)
{
    // Fetched before the clock starts, so the time measured is that of the write alone.
    const ComRef<IDispatch> cell = session.active_cell();
    const ULONGLONG start = GetTickCount64();
    session.check.expect_ok("the held write", put(cell.get(), L"Value", Variant::integer(1)));
    const ULONGLONG held = GetTickCount64() - start;
    // GetTickCount64 ticks in steps of up to 16 ms.
    const ULONGLONG want_held = static_cast<ULONGLONG>(hold_seconds) * 1000 - 50;
    // With a hold of 2 seconds the bound is 1950 ms: the 50 ms allowed cover the clock's coarse
    // steps at both ends.
    session.check.expect(held >= want_held, "the held write's answer",
        "after " + std::to_string(want_held) + " ms or more", "after " + std::to_string(held) + " ms");
    const ULONGLONG next = GetTickCount64();
    session.check.expect_ok("the next write", put(cell.get(), L"Value", Variant::integer(2)));
    const ULONGLONG answered = GetTickCount64() - next;
    // The hold applies to the first write alone, so the second must come back well before another
    // 2 seconds could pass.
    session.check.expect(answered < quick_answer_ms, "the next write's answer",
        "within " + std::to_string(quick_answer_ms) + " ms", "after " + std::to_string(answered) + " ms");
}

// A clean end leaves no registration behind, and a cell it gave out fails rather than hangs.
void expect_clean_end(Session& session, const ComRef<IDispatch>& cell, const std::string& how)
{
    // No value means that the process hasn't ended. The comparison with 0 is then false, and the
    // message says "still running".
    const std::optional<DWORD> code = session.standin.exit_code();
    session.check.expect(code == 0u, "its exit code after " + how, "0", code ? std::to_string(*code) : "still running");
    HRESULT failure = S_OK;
    // Called for its failure code. The registration must be gone once the process has ended, or a
    // later client would be led to a dead object.
    running_excel(failure);
    session.check.expect(FAILED(failure), "GetActiveObject after " + how, "a failure", "success");
    const HRESULT later = get(cell.get(), L"Row").result;
    session.check.expect(FAILED(later), "a call on a cell it gave out, after " + how, "a failure", "success");
}

void input_closed(Session& session)
{
    const ComRef<IDispatch> cell = session.active_cell();
    // run closes the input and asks for the exit code again after this case, so both calls have to
    // accept being repeated.
    session.standin.close_input();
    expect_clean_end(session, cell, "its standard input closed");
}

void window_closed(Session& session)
{
    const ComRef<IDispatch> cell = session.active_cell();
    // The search goes by window class alone, XLMAIN being the class of Excel's main window; the
    // title isn't compared.
    const HWND window = FindWindowW(L"XLMAIN", nullptr);
    session.check.expect(window != nullptr, "its window", "one of class XLMAIN", "none");
    // Posted, not sent, so this call returns at once; the waiting is left to exit_code.
    PostMessageW(window, WM_CLOSE, 0, 0);
    expect_clean_end(session, cell, "WM_CLOSE to its window");
}

void quit_posted(Session& session)
{
    const ComRef<IDispatch> cell = session.active_cell();
    PostThreadMessageW(session.standin.thread_id(), WM_QUIT, 0, 0);
    expect_clean_end(session, cell, "WM_QUIT to its thread");
}

std::vector<Case> cases()
{
    std::vector<Case> all{
        {"a text and numbers written at the active cell read back", {L"--active", L"B2"}, written_values_read_back},
        {"Offset(...).Select moves the active cell", {}, select_moves_the_active_cell},
        {"EntireColumn.ColumnWidth", {L"--active", L"C5"}, column_widths},
        {"--width-of-standard", {L"--width-of-standard", L"10.5"}, standard_width},
        {"HorizontalAlignment", {L"--active", L"B2"}, horizontal_alignment},
        {"--protected", {L"--protected", L"--active", L"B2"}, protected_sheet},
        {"--no-workbook", {L"--no-workbook"}, no_workbook},
        {"Visible", {}, visible},
        {"names and arguments", {}, names_and_arguments},
        {"the record's calls in order", {}, calls_in_order},
        {"--hold-seconds", {L"--hold-seconds", std::to_wstring(hold_seconds)}, held_write},
        {"closing its standard input ends it", {}, input_closed},
        {"WM_CLOSE to its window ends it", {}, window_closed},
        {"WM_QUIT to its thread ends it", {}, quit_posted},
    };
    // The functions run after cases() has returned, so what they capture by reference must live
    // on. They refer to elements of `edges` and `sizes`, which last as long as the program; a
    // table local to this function would not do.
    for (const Edge& edge : edges)
        all.push_back(
            {"Offset " + edge.name, edge.options, [&edge](Session& session) { offset_at_the_edge(session, edge); }});
    for (const Size& size : sizes)
        all.push_back({"Rows.Count and Columns.Count, " + size.name, size.options,
            [&size](Session& session) { sheet_size(session, size); }});
    return all;
}

// Whether the case passed.
bool run(Checker& check, const std::wstring& program, const Case& one)
{
    check.begin(one.name);
    StandIn standin(program, one.options);
    check.expect(standin.started(), "starting it", "a process", "error " + std::to_string(GetLastError()));
    // With no process there is nothing to close or wait for, so the checks at the end are skipped.
    if (!standin.started())
        return false;
    check.expect(standin.ready(), "its first line", "ready", "another or none in time");
    if (!check.case_failed()) {
        Session session{check, standin, {}};
        HRESULT failure = S_OK;
        session.excel = running_excel(failure);
        check.expect(SUCCEEDED(failure), "finding it as the running Excel", "success", hex(failure));
        if (session.excel)
            one.run(session);
    }
    standin.close_input();
    const std::optional<DWORD> code = standin.exit_code();
    check.expect(code == 0u, "its exit code at the end", "0", code ? std::to_string(*code) : "still running");
    return !check.case_failed();
}

std::wstring standin_program(int count, char** arguments)
{
    if (count > 1) {
        // A length of -1 makes the count include the terminating zero: "a.exe" gives 6. The buffer
        // must hold all 6, and pop_back then removes the zero, which would otherwise become part
        // of the path.
        const int size = MultiByteToWideChar(CP_ACP, 0, arguments[1], -1, nullptr, 0);
        std::wstring path(static_cast<std::size_t>(size), L'\0');
        MultiByteToWideChar(CP_ACP, 0, arguments[1], -1, path.data(), size);
        path.pop_back();
        return path;
    }
    return folder_of_this_program() + L"excel_standin.exe";
}

}  // namespace

int main(int count, char** arguments)
{
    // COM has to be entered before the first case. Each case releases its references inside run,
    // so none is left when CoUninitialize is called at the end.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        std::puts("standin_check: cannot enter a single-threaded apartment");
        return 1;
    }
    const std::wstring program = standin_program(count, arguments);
    Checker check;
    int passed = 0;
    int failed = 0;
    for (const Case& one : cases()) {
        const bool ok = run(check, program, one);
        (ok ? passed : failed) += 1;
        std::printf("%s %s\n", ok ? "ok    " : "FAILED", one.name.c_str());
        // Shows each result at once even when the output goes to a pipe or a file, so if a later
        // case hangs, the last line tells how far the run came.
        std::fflush(stdout);
    }
    std::printf("standin_check: %d passed, %d failed\n", passed, failed);
    CoUninitialize();
    return failed ? 1 : 0;
}
