#pragma once
// A LibreOffice of the test's own, without a window: a private profile in a temporary folder,
// listening on a free local port, with one hidden spreadsheet document at a time. It is started
// as the leader of its own process group, since soffice is a script that starts oosplash, which
// starts soffice.bin, and the whole group is killed when the office is done with.
//
// Started as the user's own, it runs as a desktop user's office does: HOME is the given folder,
// its profile the default one under it, and it accepts no connections until asked. The test's
// own look at it goes through a local port it is then asked to accept on, as a user would.

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <sys/types.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

// The home folder of the office started as the user's own.
struct UsersOwn {
    std::string home;
};

class HeadlessOffice {
public:
    // The reason the office cannot be started here, or empty when it can.
    static std::string unavailable_reason();

    HeadlessOffice();
    explicit HeadlessOffice(const UsersOwn& user);
    ~HeadlessOffice();
    HeadlessOffice(const HeadlessOffice&) = delete;
    HeadlessOffice& operator=(const HeadlessOffice&) = delete;

    // The UNO connection string the office accepts on.
    const std::string& connection() const { return connection_; }

    // A new hidden spreadsheet document, open beside those already open.
    css::uno::Reference<css::sheet::XSpreadsheetDocument> new_spreadsheet();
    void close_spreadsheets();

    // UNO gives an object one proxy per process, over whichever connection reached it first: while
    // the test holds the office's objects, the export in the same process would call them over the
    // test's connection instead of its own. Letting go leaves the office and its documents as they
    // are; looking again connects anew and finds the only spreadsheet open.
    void let_go();
    css::uno::Reference<css::sheet::XSpreadsheetDocument> look_again();

    // The office's own process (soffice.bin), to stop and resume; looked up each time, since
    // the office restarts itself once on a new profile.
    pid_t office_process() const;
    // How many unix sockets the office listens on.
    int listening_pipes() const;

private:
    void start(const std::vector<std::string>& arguments, const std::string& home);
    void ask_to_accept(const std::string& home);
    void wait_until_accepting();

    QTemporaryDir profile_;
    std::string connection_;
    pid_t group_ = -1;
    css::uno::Reference<css::frame::XDesktop2> desktop_;
    std::vector<css::uno::Reference<css::sheet::XSpreadsheetDocument>> documents_;
};
