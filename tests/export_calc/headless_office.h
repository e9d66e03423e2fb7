#pragma once
// A LibreOffice of the test's own, without a window: a private profile in a temporary folder,
// listening on a free local port, with one hidden spreadsheet document at a time. It is started
// as the leader of its own process group, since soffice is a script that starts oosplash, which
// starts soffice.bin, and the whole group is killed when the office is done with.

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>

#include <QTemporaryDir>

#include <string>
#include <sys/types.h>
#include <vector>

class HeadlessOffice {
public:
    // The reason the office cannot be started here, or empty when it can.
    static std::string unavailable_reason();

    HeadlessOffice();
    ~HeadlessOffice();
    HeadlessOffice(const HeadlessOffice&) = delete;
    HeadlessOffice& operator=(const HeadlessOffice&) = delete;

    // The UNO connection string the office accepts on.
    const std::string& connection() const { return connection_; }

    // A new hidden spreadsheet document, open beside those already open.
    css::uno::Reference<css::sheet::XSpreadsheetDocument> new_spreadsheet();
    void close_spreadsheets();

private:
    void wait_until_accepting();

    QTemporaryDir profile_;
    std::string connection_;
    pid_t group_ = -1;
    css::uno::Reference<css::frame::XDesktop2> desktop_;
    std::vector<css::uno::Reference<css::sheet::XSpreadsheetDocument>> documents_;
};
