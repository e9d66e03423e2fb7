#include "export/calc/calc_connection.h"

#include "export/calc/office_process.h"
#include "export/calc/office_text.h"
#include "export/calc/uno_context.h"
#include "export/spreadsheet.h"

#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>

#include <vector>

using namespace css;

namespace {
const char SPREADSHEET_DOCUMENT_SERVICE[] = "com.sun.star.sheet.SpreadsheetDocument";
uno::Reference<uno::XComponentContext> user_office_context()
{
    if (!user_office_running())
        throw SpreadsheetError("LibreOffice is not running: start LibreOffice Calc with a spreadsheet open.");
    point_uno_at_office_installation();
    try {
        return cppu::bootstrap();
    } catch (const cppu::BootstrapException& error) {
        throw SpreadsheetError("LibreOffice could not be reached (" + text_of(error.getMessage())
            + "): start LibreOffice Calc with a spreadsheet open.");
    }
}

uno::Reference<uno::XComponentContext> connected_office_context(const std::string& connection)
{
    auto resolver = bridge::UnoUrlResolver::create(local_uno_context());
    try {
        return uno::Reference<uno::XComponentContext>(
            resolver->resolve(office_context_url(connection)), uno::UNO_QUERY_THROW);
    } catch (const connection::NoConnectException&) {
        throw SpreadsheetError("No LibreOffice accepts connections at \"" + connection + "\": start it with --accept=\""
            + connection + "\", or unset TESMAR_OFFICE to use your own office.");
    }
}

bool is_spreadsheet_document(const uno::Reference<uno::XInterface>& component)
{
    uno::Reference<lang::XServiceInfo> info(component, uno::UNO_QUERY);
    return info.is() && info->supportsService(SPREADSHEET_DOCUMENT_SERVICE);
}

std::vector<uno::Reference<sheet::XSpreadsheetDocument>> open_spreadsheet_documents(
    const uno::Reference<frame::XDesktop2>& desktop)
{
    std::vector<uno::Reference<sheet::XSpreadsheetDocument>> documents;
    auto components = desktop->getComponents()->createEnumeration();
    while (components->hasMoreElements()) {
        uno::Reference<uno::XInterface> component(components->nextElement(), uno::UNO_QUERY);
        if (is_spreadsheet_document(component))
            documents.emplace_back(component, uno::UNO_QUERY);
    }
    return documents;
}
}

uno::Reference<frame::XDesktop2> reach_office_desktop(const std::string& connection)
{
    try {
        auto context = connection.empty() ? user_office_context() : connected_office_context(connection);
        return frame::Desktop::create(context);
    } catch (const uno::Exception& error) {
        throw SpreadsheetError("LibreOffice could not be reached: " + text_of(error.Message)
            + ". Start LibreOffice Calc with a spreadsheet open.");
    }
}

uno::Reference<sheet::XSpreadsheetDocument> find_spreadsheet_document(const uno::Reference<frame::XDesktop2>& desktop)
{
    try {
        // A headless office, or one whose documents are all hidden, has no current component.
        uno::Reference<uno::XInterface> current(desktop->getCurrentComponent(), uno::UNO_QUERY);
        if (is_spreadsheet_document(current))
            return {current, uno::UNO_QUERY_THROW};
        auto documents = open_spreadsheet_documents(desktop);
        if (documents.empty())
            throw SpreadsheetError("No spreadsheet is open in LibreOffice: open one in Calc and click the cell to "
                                   "start at.");
        if (documents.size() > 1)
            throw SpreadsheetError("Several spreadsheets are open in LibreOffice and none is the current one: "
                                   "bring the one to write into to the front.");
        return documents.front();
    } catch (const uno::Exception& error) {
        throw SpreadsheetError("LibreOffice did not list its documents: " + text_of(error.Message) + ".");
    }
}
