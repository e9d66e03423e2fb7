// The export with no TESMAR_OFFICE, as on a desktop: it reaches the office running on the user's
// own profile through one pipe that office is asked to open once, never starts an office, keeps
// its connection, connects afresh after the office was closed, and lets another thread drop the
// connection to an office that hangs. Each test starts its office as the user's own, in a home
// folder of its own, and runs the export (and meterctl) with that HOME.

#include "calc_export_driver.h"
#include "headless_office.h"
#include "testbed/meterctl_run.h"
#include "export/spreadsheet.h"
#include "export/transferData.h"
#include "emulator/meter_emulator.h"
#include "emulator/pty_meter.h"
#include "link/data_point.h"

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace css;

namespace {
const std::vector<RowTexts> ONE_RECORD{{"2026-03-14 09:26:53", "1.23E+05", "60", "100"}};
constexpr double RESISTANCE = 123000;
constexpr int RESISTANCE_COLUMN = 1;
const std::vector<Measurement> STORED{{{2024, 3, 8, 9, 26, 53}, 5e9, 30, 6}};
const char NOT_RUNNING[] = "LibreOffice is not running";

// The offices (each its soffice.bin) started with HOME set to `home`, as one started from the
// export would be: other offices on the machine come and go as they please.
int offices_started_in(const QString& home)
{
    const std::string setting = "HOME=" + home.toStdString();
    int offices = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream command_line(entry.path() / "cmdline");
        std::string program;
        std::getline(command_line, program, '\0');
        if (std::filesystem::path(program).filename() != "soffice.bin")
            continue;
        std::ifstream environment(entry.path() / "environ");
        for (std::string variable; std::getline(environment, variable, '\0');)
            offices += variable == setting ? 1 : 0;
    }
    return offices;
}

// This process's environment as a desktop user's whose office works on the default profile under
// `home`: no TESMAR_OFFICE, nothing else naming a profile. Put back as it was when done.
class UsersEnvironment {
public:
    explicit UsersEnvironment(const QString& home)
    {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "UserInstallation", "TESMAR_OFFICE"}) {
            saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
            qunsetenv(name);
        }
        qputenv("HOME", home.toUtf8());
    }
    ~UsersEnvironment()
    {
        for (const auto& [name, value] : saved_)
            value ? qputenv(name, *value) : qunsetenv(name);
    }
    UsersEnvironment(const UsersEnvironment&) = delete;
    UsersEnvironment& operator=(const UsersEnvironment&) = delete;

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

// The export's message, or empty when it succeeded.
std::string why_exporting_fails(const std::vector<RowTexts>& rows = ONE_RECORD)
{
    try {
        export_records({}, rows, {});
        return {};
    } catch (const SpreadsheetError& error) {
        return error.what();
    }
}

// The office holds one spreadsheet; the test looks at it over a connection of its own only to read
// back, and lets go of it again at once (see HeadlessOffice::let_go).
class UsersOffice : public testing::Test {
protected:
    void SetUp() override
    {
        if (const auto reason = HeadlessOffice::unavailable_reason(); !reason.empty())
            GTEST_SKIP() << reason;
        ASSERT_TRUE(home.isValid());
        environment.emplace(home.path());
        start_office();
    }

    void start_office()
    {
        office = std::make_unique<HeadlessOffice>(UsersOwn{home.path().toStdString()});
        office->new_spreadsheet();
        office->let_go();
    }

    template <typename Read>
    auto read_back(Read read) const
    {
        const auto document = office->look_again();
        uno::Reference<container::XIndexAccess> sheets(document->getSheets(), uno::UNO_QUERY_THROW);
        const uno::Reference<sheet::XSpreadsheet> sheet(sheets->getByIndex(0), uno::UNO_QUERY_THROW);
        const auto value = read(document, sheet);
        office->let_go();
        return value;
    }

    double resistance_at(int row) const
    {
        return read_back([&](const auto&, const uno::Reference<sheet::XSpreadsheet>& sheet) {
            return sheet->getCellByPosition(RESISTANCE_COLUMN, row)->getValue();
        });
    }

    int active_row() const
    {
        return read_back([](const uno::Reference<sheet::XSpreadsheetDocument>& document, const auto&) {
            uno::Reference<view::XSelectionSupplier> view(
                uno::Reference<frame::XModel>(document, uno::UNO_QUERY_THROW)->getCurrentController(),
                uno::UNO_QUERY_THROW);
            return static_cast<int>(
                uno::Reference<sheet::XCellRangeAddressable>(view->getSelection(), uno::UNO_QUERY_THROW)
                    ->getRangeAddress()
                    .StartRow);
        });
    }

    QTemporaryDir home;
    std::optional<UsersEnvironment> environment;
    std::unique_ptr<HeadlessOffice> office;
};

TEST_F(UsersOffice, OnePipeServesEveryExportAndEveryRunOfMeterctlAndNoOfficeIsStarted)
{
    const int pipes_before = office->listening_pipes();
    const int offices_before = offices_started_in(home.path());
    constexpr int EXPORTS = 50;
    constexpr int RUNS = 20;

    for (int exported = 0; exported < EXPORTS; ++exported)
        ASSERT_EQ(why_exporting_fails(), "") << "export " << exported + 1;

    MeterEmulator meter(MeterModel::kld_540c, [] { return QDateTime(QDate(2024, 3, 9), QTime(14, 5, 30)); });
    meter.add_measurements(STORED);
    PtyMeter pty(meter);
    for (int run = 0; run < RUNS; ++run) {
        const Finished finished = run_meterctl({"download", "--sheet", "--port", pty.slave_path()});
        ASSERT_EQ(finished.exit_code, 0) << "run " << run + 1 << "\n" << report_of(finished);
    }
    EXPECT_DOUBLE_EQ(resistance_at(EXPORTS - 1), RESISTANCE);
    EXPECT_DOUBLE_EQ(resistance_at(EXPORTS + RUNS - 1), STORED.front().resistance);

    EXPECT_LE(office->listening_pipes(), pipes_before + 1);
    EXPECT_EQ(offices_started_in(home.path()), offices_before);
}

TEST(UsersOfficeElsewhere, AnOfficeOfAnotherProfileIsNotTheUsersAndNoneIsStarted)
{
    if (const auto reason = HeadlessOffice::unavailable_reason(); !reason.empty())
        GTEST_SKIP() << reason;
    struct Case {
        const char* name;
        std::function<std::unique_ptr<HeadlessOffice>(const std::string& other_home)> start;
    };
    const Case cases[] = {
        // Our HOME, so only its command line tells the profile apart.
        {"a private profile named on its command line",
            [](const std::string&) { return std::make_unique<HeadlessOffice>(); }},
        {"the default profile of another home folder",
            [](const std::string& other_home) { return std::make_unique<HeadlessOffice>(UsersOwn{other_home}); }},
    };
    for (const auto& other : cases) {
        SCOPED_TRACE(other.name);
        QTemporaryDir ours, theirs;
        ASSERT_TRUE(ours.isValid() && theirs.isValid());
        UsersEnvironment environment(ours.path());
        const auto office = other.start(theirs.path().toStdString());
        const int offices_before = offices_started_in(ours.path());

        const std::string reason = why_exporting_fails();
        EXPECT_EQ(reason.rfind(NOT_RUNNING, 0), 0U) << reason;
        EXPECT_EQ(offices_started_in(ours.path()), offices_before);
    }
}

// Killed, as a crash would end it: the pipe it opened is left behind and refuses.
// The sockets of this user's pipes that the program asks the office to open.
std::vector<std::filesystem::path> program_pipe_sockets()
{
    const std::string prefix = "OSL_PIPE_" + std::to_string(::getuid()) + "_tesmar-connect-";
    std::vector<std::filesystem::path> sockets;
    for (const char* folder : {"/tmp", "/var/tmp"})
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().starts_with(prefix))
                sockets.push_back(entry.path());
    return sockets;
}

// Whoever can write to the pipe's socket can have the office run commands: the program does not
// connect to it and says how to start the office so that it is safe.
TEST_F(UsersOffice, APipeOtherUsersCanWriteIsRefusedWithWhatToDo)
{
    ASSERT_EQ(why_exporting_fails(), "");
    // The socket is judged when a connection is made, as by the next run of meterctl.
    drop_spreadsheet_connection();
    std::vector<std::filesystem::path> sockets = program_pipe_sockets();
    ASSERT_FALSE(sockets.empty());
    namespace fs = std::filesystem;
    for (const fs::path& socket : sockets)
        fs::permissions(socket, fs::perms::group_write | fs::perms::others_write, fs::perm_options::add);

    const std::string refused = why_exporting_fails();
    EXPECT_NE(refused.find("can be written by other users"), std::string::npos) << refused;
    EXPECT_NE(refused.find("umask 022"), std::string::npos) << refused;

    for (const fs::path& socket : sockets)
        fs::permissions(socket, fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
    EXPECT_EQ(why_exporting_fails(), "");
    drop_spreadsheet_connection();
}

TEST_F(UsersOffice, AnOfficeClosedAndStartedAgainBetweenTwoExportsGetsTheSecond)
{
    ASSERT_EQ(why_exporting_fails(), "");
    ASSERT_DOUBLE_EQ(resistance_at(0), RESISTANCE);

    ASSERT_EQ(::kill(office->office_process(), SIGKILL), 0);
    for (int wait = 0; wait < 300 && office->listening_pipes() > 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    office.reset();
    start_office();
    EXPECT_EQ(why_exporting_fails(), "");
    EXPECT_DOUBLE_EQ(resistance_at(0), RESISTANCE);
}

// The program gives up on an office that does not answer by dropping the connection from another
// thread: the call waiting on the office must come back with the export's error, wherever it
// waits, and the next export, once the office answers again, connects afresh.
TEST_F(UsersOffice, DroppingTheConnectionEndsACallWaitingOnAStoppedOffice)
{
    constexpr int HELD_RECORDS = 999;
    const std::vector<RowTexts> AFTERWARDS{{"2026-03-14 09:27:10", "9.87E+03", "15", "100"}};
    std::unique_ptr<Spreadsheet> held;
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> waiting_call;
        std::function<void()> drop;
    };
    const Case cases[] = {
        {"the program's export asking for the spreadsheet", [] {}, [] { export_records({}, ONE_RECORD, {}); },
            drop_spreadsheet_connection},
        {"the plugin sending the cells it held",
            [&] {
                held = open_calc_spreadsheet({});
                for (int record = 0; record < HELD_RECORDS; ++record) {
                    held->set_active_value(ONE_RECORD[0][1]);
                    held->select_offset(1, 0);
                }
            },
            [&] { held->flush(); }, drop_calc_connection},
    };
    const int pipes_before = office->listening_pipes();
    for (const auto& waiting : cases) {
        SCOPED_TRACE(waiting.name);
        ASSERT_EQ(why_exporting_fails(), "") << "the office answers before it is stopped";
        waiting.prepare();

        const pid_t process = office->office_process();
        ASSERT_EQ(::kill(process, SIGSTOP), 0);
        auto call = std::async(std::launch::async, [&] {
            try {
                waiting.waiting_call();
                return std::string("no error");
            } catch (const SpreadsheetError& error) {
                return std::string(error.what());
            }
        });
        EXPECT_EQ(call.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout)
            << "a stopped office holds the call";
        // Dropped again until the call has come back, in case the first drop came before it began.
        for (int drops = 0; drops < 300 && call.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready;
             ++drops)
            waiting.drop();
        const bool ended = call.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        // Resumed first, so that a call the drop left waiting still ends and the test with it.
        ASSERT_EQ(::kill(process, SIGCONT), 0);
        ASSERT_TRUE(ended) << "the drop left the call waiting";
        EXPECT_NE(call.get(), "no error");
        held.reset();

        EXPECT_EQ(why_exporting_fails(AFTERWARDS), "");
        EXPECT_DOUBLE_EQ(resistance_at(active_row() - 1), 9870);
    }
    EXPECT_LE(office->listening_pipes(), pipes_before + 1);
}

// The program keeps the last export's spreadsheet until the next export, and the office hands a new
// connection the same objects: after a drop, the next export must not reach them through the
// dropped connection.
TEST_F(UsersOffice, TheExportAfterADropWritesThoughTheLastExportsSpreadsheetWasKept)
{
    const std::vector<RowTexts> AFTERWARDS{{"2026-03-14 09:27:10", "9.87E+03", "15", "100"}};
    SheetConnection connection;
    transfer(connection, ONE_RECORD, {});
    ASSERT_TRUE(connection.holds_handle());
    drop_spreadsheet_connection();
    EXPECT_NO_THROW(transfer(connection, AFTERWARDS, {}));
    connection.let_go();
    EXPECT_DOUBLE_EQ(resistance_at(0), RESISTANCE);
    EXPECT_DOUBLE_EQ(resistance_at(1), 9870);
}
}
