#pragma once
// Reaching a running office as a UNO client, and the spreadsheet document the export writes into.

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>

#include <string>

// An empty connection reaches the user's own office (the one running on the same user profile);
// otherwise a UNO connection string such as "socket,host=127.0.0.1,port=2002;urp".
// Throws SpreadsheetError when no office answers.
css::uno::Reference<css::frame::XDesktop2> reach_office_desktop(const std::string& connection);

// The current component when it is a spreadsheet document, else the only one open.
// Throws SpreadsheetError when there is none, or several and none current.
css::uno::Reference<css::sheet::XSpreadsheetDocument> find_spreadsheet_document(
    const css::uno::Reference<css::frame::XDesktop2>& desktop);
