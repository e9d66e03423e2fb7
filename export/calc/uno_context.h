#pragma once
// Our own process's side of UNO, set up from the installed office, and the address at which an
// office that accepts connections offers its component context. Shared by the plugin and the
// tests that start an office of their own.

#include "export/calc/office_text.h"

#include <com/sun/star/uno/XComponentContext.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>

#include <string>

// Our process is not the office: without this the UNO runtime looks for its settings beside our
// program instead of in the office's program folder, and the first call into the office fails.
inline void point_uno_at_office_installation()
{
    rtl::Bootstrap::set("URE_BOOTSTRAP", "vnd.sun.star.pathname:" TESMAR_OFFICE_PROGRAM_DIR "/fundamentalrc");
}

inline css::uno::Reference<css::uno::XComponentContext> local_uno_context()
{
    point_uno_at_office_installation();
    // Built once: it reads the office's type libraries, which takes a while.
    static const css::uno::Reference<css::uno::XComponentContext> context
        = cppu::defaultBootstrap_InitialComponentContext();
    return context;
}

// For an office started with --accept=`connection`.
inline rtl::OUString office_context_url(const std::string& connection)
{
    return ustring_of("uno:" + connection + ";StarOffice.ComponentContext");
}
