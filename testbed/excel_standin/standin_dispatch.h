#pragma once
// IDispatch for the stand-in's objects: each names its members in a table, looked up without
// regard to case; Invoke's arguments are put in the member's own parameter order, and Excel's
// run-time errors go back as DISP_E_EXCEPTION. Every call is logged and the record rewritten.

#include "testbed/excel_standin/excel_constants.h"
#include "testbed/excel_standin/standin_sheet.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class Access { get, put, method };

// One call's arguments and answer.
class Call {
public:
    Call(const DISPPARAMS& parameters, LCID locale, VARIANT* result, EXCEPINFO* exception, UINT* argument_error);

    // Places the arguments by the member's parameters, counted from 0 in source order; fails as
    // IDispatch does when they do not fit them.
    HRESULT place(Access access, std::size_t parameter_count);

    // A property put's new value, by-reference followed.
    const VARIANT& assigned() const { return assigned_.get(); }
    HRESULT assigned_as(VARTYPE type, Variant& value);
    // DISP_E_TYPEMISMATCH for a new value of a type the property does not take.
    HRESULT assigned_mismatch();
    // Leaves `value` as it is when the argument was left out.
    HRESULT optional_argument_as(std::size_t position, VARTYPE type, Variant& value);

    HRESULT answer(Variant value);
    // Excel's run-time error 1004 with its message.
    HRESULT excel_error(std::wstring_view description);
    // What Excel would do here but the stand-in does not play: a test that meets it learns why.
    HRESULT not_played(std::wstring_view description);
    // The scode of the exception raised, if any.
    SCODE exception_code() const { return exception_code_; }

private:
    HRESULT converted(const VARIANT& argument, UINT index, VARTYPE type, Variant& value);
    HRESULT raise(SCODE code, std::wstring_view source, std::wstring_view description);

    const DISPPARAMS& parameters_;
    LCID locale_;
    VARIANT* result_;
    EXCEPINFO* exception_;
    UINT* argument_error_;
    // Each parameter's index in rgvarg, none when left out.
    std::vector<std::optional<UINT>> places_;
    Variant assigned_;
    UINT assigned_index_ = 0;
    SCODE exception_code_ = S_OK;
};

template <typename Object>
struct Member {
    using Handler = HRESULT (Object::*)(Call&);
    std::wstring_view name;
    // The parameters' names, for callers that pass named arguments.
    std::vector<std::wstring_view> parameters = {};
    Handler get = nullptr;
    Handler put = nullptr;
    Handler method = nullptr;
};

// A log line's outcome: ok, or the code in hex, an exception's scode in place of DISP_E_EXCEPTION.
std::string outcome_text(HRESULT result, SCODE exception_code);
bool same_name(std::wstring_view left, std::wstring_view right);

// An object of the stand-in; `Object` gives its `class_name` and its table of `members()`, whose
// DISPIDs are their places in the table counted from 1. The warning is of IDispatch's destructor,
// which is not virtual, as no COM interface's is: an object is deleted only by its own Release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <typename Object>
class Dispatch : public IDispatch {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid != IID_IUnknown && iid != IID_IDispatch) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    // No type information: clients look the names up, as a late-bound client of Excel does.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        *info = nullptr;
        return DISP_E_BADINDEX;
    }

    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        if (iid != IID_NULL)
            return DISP_E_UNKNOWNINTERFACE;
        if (count == 0)
            return E_INVALIDARG;
        std::fill(ids, ids + count, DISPID_UNKNOWN);
        const std::span<const Member<Object>> members = Object::members();
        for (std::size_t place = 0; place < members.size(); ++place)
            if (same_name(members[place].name, names[0]))
                return parameter_ids(members[place], names, count, static_cast<DISPID>(place + 1), ids);
        log(names[0], "name", outcome_text(DISP_E_UNKNOWNNAME, S_OK));
        return DISP_E_UNKNOWNNAME;
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
        VARIANT* result, EXCEPINFO* exception, UINT* argument_error) override
    {
        if (iid != IID_NULL)
            return DISP_E_UNKNOWNINTERFACE;
        const std::span<const Member<Object>> members = Object::members();
        if (!parameters)
            return E_INVALIDARG;
        if (id < 1 || static_cast<std::size_t>(id) > members.size())
            return DISP_E_MEMBERNOTFOUND;
        const Member<Object>& member = members[static_cast<std::size_t>(id) - 1];
        const auto chosen = choose(member, flags);
        if (!chosen) {
            log(member.name, flags_text(flags), outcome_text(DISP_E_MEMBERNOTFOUND, S_OK));
            return DISP_E_MEMBERNOTFOUND;
        }
        const auto [access, handler] = *chosen;
        Call call(*parameters, locale, result, exception, argument_error);
        HRESULT outcome = call.place(access, member.parameters.size());
        if (SUCCEEDED(outcome))
            outcome = (static_cast<Object*>(this)->*handler)(call);
        log(member.name, access_text(access), outcome_text(outcome, call.exception_code()));
        return outcome;
    }

protected:
    explicit Dispatch(std::shared_ptr<Sheet> sheet) : sheet_(std::move(sheet)) {}
    virtual ~Dispatch() = default;

    Sheet& sheet() const { return *sheet_; }
    const std::shared_ptr<Sheet>& shared_sheet() const { return sheet_; }

private:
    using Chosen = std::pair<Access, typename Member<Object>::Handler>;

    static std::optional<Chosen> choose(const Member<Object>& member, WORD flags)
    {
        if ((flags & DISPATCH_PROPERTYPUT) && member.put)
            return Chosen{Access::put, member.put};
        if ((flags & DISPATCH_METHOD) && member.method)
            return Chosen{Access::method, member.method};
        if ((flags & DISPATCH_PROPERTYGET) && member.get)
            return Chosen{Access::get, member.get};
        return std::nullopt;
    }

    static const char* access_text(Access access)
    {
        return access == Access::get ? "get" : access == Access::put ? "put" : "method";
    }

    static std::string flags_text(WORD flags) { return "flags-" + std::to_string(flags); }

    static HRESULT parameter_ids(
        const Member<Object>& member, LPOLESTR* names, UINT count, DISPID member_id, DISPID* ids)
    {
        ids[0] = member_id;
        HRESULT outcome = S_OK;
        for (UINT name = 1; name < count; ++name) {
            for (std::size_t place = 0; place < member.parameters.size(); ++place)
                if (same_name(member.parameters[place], names[name]))
                    ids[name] = static_cast<DISPID>(place);
            if (ids[name] == DISPID_UNKNOWN)
                outcome = DISP_E_UNKNOWNNAME;
        }
        return outcome;
    }

    void log(std::wstring_view member, const std::string& kind, const std::string& outcome)
    {
        sheet_->log_call(std::string(Object::class_name) + ' ' + utf8(member) + ' ' + kind + ' ' + outcome);
        sheet_->write_record();
    }

    std::shared_ptr<Sheet> sheet_;
    std::atomic<ULONG> references_ = 1;
};
#pragma GCC diagnostic pop
