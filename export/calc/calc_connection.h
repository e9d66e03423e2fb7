#pragma once
// Reaching a running office as a UNO client, and the spreadsheet document the export writes into.
//
// The user's own office (the one running on the profile of our environment) is reached through one
// named pipe per user and profile, which the first export asks that office to open and every later
// export, and every later run of the program or meterctl, reuses. One connection is kept for the
// program's life: an office closed since the last export, or a dropped connection, is connected
// afresh by the next export.

#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>

#include <string>

// The current spreadsheet document of the office, else the only one open. An empty connection
// reaches the user's own office; otherwise a UNO connection string such as
// "socket,host=127.0.0.1,port=2002;urp". Throws SpreadsheetError when no office answers, none is
// open, or several and none current.
css::uno::Reference<css::sheet::XSpreadsheetDocument> reach_spreadsheet_document(const std::string& connection);

// Closes the kept connection, so that a call waiting on the office, or an export still connecting,
// ends with a SpreadsheetError. Safe from any thread, and when nothing is connected; never waits on
// the office.
void drop_office_connection() noexcept;
