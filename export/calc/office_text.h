/*
 * Converts the office's strings to UTF-8, and UTF-8 or QString text to the office's strings.
 */
#pragma once
// Text between the office's UTF-16 strings and ours.

#include <rtl/ustring.hxx>

#include <QString>

#include <string>
#include <string_view>

inline std::string text_of(const rtl::OUString& text)
{
    return rtl::OUStringToOString(text, RTL_TEXTENCODING_UTF8).getStr();
}

inline rtl::OUString ustring_of(std::string_view text)
{
    return rtl::OUString(text.data(), static_cast<sal_Int32>(text.size()), RTL_TEXTENCODING_UTF8);
}

// Both sides hold UTF-16, so the units are copied as they are, surrogate pairs included.
inline rtl::OUString ustring_of(const QString& text)
{
    return rtl::OUString(reinterpret_cast<const sal_Unicode*>(text.utf16()), static_cast<sal_Int32>(text.size()));
}
