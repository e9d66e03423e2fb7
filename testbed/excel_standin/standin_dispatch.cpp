#include "testbed/excel_standin/standin_dispatch.h"

#include <cstdio>

namespace {

constexpr wchar_t excel_source[] = L"Microsoft Excel";
constexpr wchar_t standin_source[] = L"excel_standin";

// A left-out optional argument, as VB and C clients pass it.
bool left_out(const VARIANT& argument) { return argument.vt == VT_ERROR && argument.scode == DISP_E_PARAMNOTFOUND; }

}  // namespace

Call::Call(const DISPPARAMS& parameters, LCID locale, VARIANT* result, EXCEPINFO* exception, UINT* argument_error)
    : parameters_(parameters)
    , locale_(locale)
    , result_(result)
    , exception_(exception)
    , argument_error_(argument_error)
{
}

HRESULT Call::place(Access access, std::size_t parameter_count)
{
    const UINT named = parameters_.cNamedArgs;
    if (named > parameters_.cArgs)
        return E_INVALIDARG;
    places_.assign(parameter_count, std::nullopt);
    bool value_named = false;
    for (UINT index = 0; index < named; ++index) {
        const DISPID id = parameters_.rgdispidNamedArgs[index];
        if (access == Access::put && id == DISPID_PROPERTYPUT) {
            assigned_index_ = index;
            value_named = true;
        } else if (id >= 0 && static_cast<std::size_t>(id) < parameter_count) {
            places_[static_cast<std::size_t>(id)] = index;
        } else {
            return DISP_E_PARAMNOTFOUND;
        }
    }
    // A put's value comes as the argument named DISPID_PROPERTYPUT, never by position.
    if (access == Access::put && !value_named)
        return DISP_E_PARAMNOTFOUND;
    const UINT positional = parameters_.cArgs - named;
    if (positional > parameter_count)
        return DISP_E_BADPARAMCOUNT;
    for (UINT position = 0; position < positional; ++position) {
        if (places_[position])
            return DISP_E_BADPARAMCOUNT;
        // IDispatch passes the arguments last first.
        places_[position] = parameters_.cArgs - 1 - position;
    }
    for (std::optional<UINT>& place : places_)
        if (place && left_out(parameters_.rgvarg[*place]))
            place.reset();
    if (access != Access::put)
        return S_OK;
    const HRESULT copied = copy_variant_indirect(assigned_.get(), parameters_.rgvarg[assigned_index_]);
    if (FAILED(copied) && argument_error_)
        *argument_error_ = assigned_index_;
    return copied;
}

HRESULT Call::converted(const VARIANT& argument, UINT index, VARTYPE type, Variant& value)
{
    Variant direct;
    Variant result;
    HRESULT outcome = copy_variant_indirect(direct.get(), argument);
    if (SUCCEEDED(outcome))
        outcome = change_variant_type(result.get(), direct.get(), locale_, type);
    if (FAILED(outcome)) {
        if (argument_error_)
            *argument_error_ = index;
        return outcome;
    }
    value = std::move(result);
    return S_OK;
}

HRESULT Call::assigned_as(VARTYPE type, Variant& value)
{
    return converted(assigned_.get(), assigned_index_, type, value);
}

HRESULT Call::assigned_mismatch()
{
    if (argument_error_)
        *argument_error_ = assigned_index_;
    return DISP_E_TYPEMISMATCH;
}

HRESULT Call::optional_argument_as(std::size_t position, VARTYPE type, Variant& value)
{
    const std::optional<UINT> place = places_.at(position);
    return place ? converted(parameters_.rgvarg[*place], *place, type, value) : S_OK;
}

HRESULT Call::answer(Variant value)
{
    if (result_)
        value.moveTo(*result_);
    return S_OK;
}

HRESULT Call::raise(SCODE code, std::wstring_view source, std::wstring_view description)
{
    exception_code_ = code;
    if (exception_) {
        *exception_ = EXCEPINFO{};
        exception_->bstrSource = SysAllocStringLen(source.data(), static_cast<UINT>(source.size()));
        exception_->bstrDescription = SysAllocStringLen(description.data(), static_cast<UINT>(description.size()));
        exception_->scode = code;
    }
    return DISP_E_EXCEPTION;
}

HRESULT Call::excel_error(std::wstring_view description)
{
    return raise(excel::runtime_error_1004, excel_source, description);
}

HRESULT Call::not_played(std::wstring_view description)
{
    return raise(E_NOTIMPL, standin_source, std::wstring(L"the stand-in does not play ") + std::wstring(description));
}

std::string outcome_text(HRESULT result, SCODE exception_code)
{
    if (SUCCEEDED(result))
        return "ok";
    const HRESULT shown = result == DISP_E_EXCEPTION && exception_code != S_OK ? exception_code : result;
    char text[16];
    std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(shown));
    return text;
}

bool same_name(std::wstring_view left, std::wstring_view right)
{
    return CompareStringOrdinal(
               left.data(), static_cast<int>(left.size()), right.data(), static_cast<int>(right.size()), TRUE)
        == CSTR_EQUAL;
}
