#pragma once
// Owners of a VARIANT and of a COM interface pointer, for the stand-in and its check.

#include <windows.h>
#include <oleauto.h>
#include <string>
#include <string_view>
#include <utility>

// The text as UTF-8, for the record and for messages.
inline std::string utf8(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int wide_size = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), wide_size, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), wide_size, result.data(), size, nullptr, nullptr);
    return result;
}

// mingw-w64 declares these functions' sources without const, though they only read them.
inline HRESULT copy_variant(VARIANT& target, const VARIANT& source)
{
    return VariantCopy(&target, const_cast<VARIANT*>(&source));
}
inline HRESULT copy_variant_indirect(VARIANT& target, const VARIANT& source)
{
    return VariantCopyInd(&target, const_cast<VARIANT*>(&source));
}
inline HRESULT change_variant_type(VARIANT& target, const VARIANT& source, LCID locale, VARTYPE type)
{
    return VariantChangeTypeEx(&target, const_cast<VARIANT*>(&source), locale, 0, type);
}

class Variant {
public:
    Variant() { VariantInit(&value_); }
    Variant(const Variant& other) : Variant() { copy_variant(value_, other.value_); }
    Variant(Variant&& other) noexcept : Variant() { std::swap(value_, other.value_); }
    Variant& operator=(Variant other) noexcept
    {
        std::swap(value_, other.value_);
        return *this;
    }
    ~Variant() { VariantClear(&value_); }

    static Variant boolean(bool value)
    {
        Variant made;
        made.value_.vt = VT_BOOL;
        made.value_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
        return made;
    }
    static Variant integer(long value)
    {
        Variant made;
        made.value_.vt = VT_I4;
        made.value_.lVal = value;
        return made;
    }
    static Variant real(double value)
    {
        Variant made;
        made.value_.vt = VT_R8;
        made.value_.dblVal = value;
        return made;
    }
    static Variant text(std::wstring_view value)
    {
        Variant made;
        made.value_.vt = VT_BSTR;
        made.value_.bstrVal = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
        return made;
    }
    // Takes over the caller's reference.
    static Variant dispatch(IDispatch* value)
    {
        Variant made;
        made.value_.vt = VT_DISPATCH;
        made.value_.pdispVal = value;
        return made;
    }

    VARIANT& get() { return value_; }
    const VARIANT& get() const { return value_; }
    VARTYPE type() const { return value_.vt; }

    // Hands the value over to a VARIANT the caller owns, such as Invoke's result.
    void moveTo(VARIANT& target)
    {
        VariantClear(&target);
        target = value_;
        VariantInit(&value_);
    }

private:
    VARIANT value_;
};

template <typename Interface>
class ComRef {
public:
    ComRef() = default;
    // Takes over the caller's reference.
    explicit ComRef(Interface* pointer) : pointer_(pointer) {}
    ComRef(ComRef&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComRef& operator=(ComRef other) noexcept
    {
        std::swap(pointer_, other.pointer_);
        return *this;
    }
    ~ComRef()
    {
        if (pointer_)
            pointer_->Release();
    }

    Interface* get() const { return pointer_; }
    Interface* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }
    // For the out parameter of a call that hands over a reference.
    Interface** put()
    {
        *this = ComRef();
        return &pointer_;
    }

private:
    Interface* pointer_ = nullptr;
};
