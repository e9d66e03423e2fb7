// meterctl: the meter link on the command line, for labs that script and for checking a meter
// without the window. It runs the program's own link code on a port it opens itself.

#include "tools/application_answer.h"
#include "tools/command_line.h"
#include "tools/console_notices.h"
#include "tools/line_output.h"
#include "tools/meter_session.h"
#include "tools/review_output.h"
#include "tools/sheet_export.h"
#include "tools/summary_output.h"
#include "tools/time_limit.h"
#include "tools/upgrade_interrupt.h"
#include "tools/upgrade_progress.h"
#include "tools/workbook_output.h"
#include "upgrade/upgrade_steps.h"
#include "backup/backup_lines.h"
#include "packaging/program_layout.h"
#include "link/data_point.h"
#include "link/meter_adapters.h"
#include "link/printable_text.h"
#include "link/thread_tick_scheduler.h"
#include "link/trace.h"

#include <QApplication>

#include <iostream>
#include <memory>
#include <thread>

namespace {
void report(const std::string& message) { std::cerr << "meterctl: " << message << std::endl; }

std::string text_of(const QString& text) { return text.toLocal8Bit().toStdString(); }

// Text the meter sent, which may hold anything.
std::string meter_text(const QString& text) { return text_of(printable_text(text)); }

int list_ports()
{
    for (const PortInfo& port : ports_by_name(QtSerialPorts().list()))
        std::cout << (is_meter_adapter(port) ? '*' : ' ') << '\t' << text_of(port.name) << '\t'
                  << text_of(port.description) << '\t' << text_of(port.hardware_id) << '\n';
    return EXIT_DONE;
}

// The port named with --port, else the first adapter the link would try.
std::optional<QString> meter_port(const Invocation& invocation)
{
    if (invocation.port)
        return invocation.port;
    const std::vector<PortInfo> adapters = meter_adapters(QtSerialPorts().list());
    if (adapters.empty())
        return std::nullopt;
    return adapters.front().name;
}

// Why the link could not identify a meter, as it recorded it: the cause is in the link's words.
void report_attempt_problem(const MeterSession& session)
{
    report(text_of(session.port_name()) + ": " + session.link().attempt_problem());
}

std::unique_ptr<MeterSession> open_session(const Invocation& invocation, LinkState& state, Notices& notices)
{
    const auto port = meter_port(invocation);
    if (!port) {
        report(std::string("no meter adapter found (no port's hardware ID contains ") + ADAPTER_ID
            + "); plug the meter in or name its port with --port");
        return nullptr;
    }
    auto session = std::make_unique<MeterSession>(*port, state, notices, invocation.image_file.value_or(QString()));
    if (!session->connected()) {
        report_attempt_problem(*session);
        return nullptr;
    }
    return session;
}

// A device that answered neither handshake passes the link's attempt, as in the window, which
// goes on to show its model; for meterctl it is not a meter it can work with.
bool answered_as_meter(const MeterSession& session)
{
    const std::string& problem = session.link().attempt_problem();
    if (problem.empty())
        return true;
    report_attempt_problem(session);
    return false;
}

// A meter in its bootloader answers the handshake and the model request, and nothing else.
bool reported_in_bootloader(const MeterSession& session, const LinkState& state)
{
    if (!state.meter_in_bootloader)
        return false;
    report(text_of(session.port_name())
        + ": the meter is in its bootloader, where an upgrade that did not finish left it; run 'meterctl upgrade'"
          " to finish the upgrade");
    return true;
}

// download, stream and the clock work with the fully supported meter only, as in the window.
std::unique_ptr<MeterSession> open_kld540c_session(const Invocation& invocation, LinkState& state, Notices& notices)
{
    auto session = open_session(invocation, state, notices);
    if (session && reported_in_bootloader(*session, state))
        return nullptr;
    if (!session || session->is_kld540c())
        return session;
    if (answered_as_meter(*session))
        report("no KLD-540C answered on " + text_of(session->port_name()) + "; other devices can only be identified");
    return nullptr;
}

int identify(const Invocation& invocation, LinkState& state, Notices& notices)
{
    const auto session = open_session(invocation, state, notices);
    if (!session || !answered_as_meter(*session))
        return EXIT_FAILED;
    const auto [model, version] = state.identity();
    if (model.isEmpty() && version.isEmpty()) {
        report(text_of(session->port_name())
            + ": the meter answered the model request with empty model and version fields");
        return EXIT_FAILED;
    }
    std::cout << "Model: " << meter_text(model) << "\nVersion: " << meter_text(version) << std::endl;
    if (reported_in_bootloader(*session, state))
        return EXIT_FAILED;
    std::cout << "Support: " << (session->is_kld540c() ? "full (KLD-540C)" : "upgrade only (KLD-563C)") << std::endl;
    return EXIT_DONE;
}

// Returns the measurements written, in the meter's order.
std::vector<Measurement> write_new_measurements(LinkState& state, LineOutput& output)
{
    const std::vector<Measurement> batch = state.take_batch();
    for (const Measurement& measurement : batch)
        output.write(measurement_line(measurement));
    return batch;
}

// After the lines, so that a spreadsheet that cannot be reached loses none of them.
bool write_to_spreadsheet(const std::vector<Measurement>& measurements, const ColumnLayout& layout)
{
    if (measurements.empty()) {
        report("no measurements to write to the spreadsheet");
        return true;
    }
    const std::string problem = write_to_sheet(measurements, layout);
    if (problem.empty())
        return true;
    report("the measurements could not be written to the spreadsheet: " + problem);
    return false;
}

int download(const Invocation& invocation, LinkState& state, Notices& notices, TimeLimit& limit)
{
    LineOutput output(invocation.csv_file);
    if (const std::string problem = output.check_file(); !problem.empty()) {
        report(problem);
        return EXIT_FAILED;
    }
    const auto session = open_kld540c_session(invocation, state, notices);
    if (!session)
        return EXIT_FAILED;
    state.request_bulk_download();
    session->link().serve_raised_requests();
    if (state.kld540c_not_responding)
        return EXIT_FAILED;
    // The meter's part is over; writing the lines is not the device's to hold up.
    limit.stop();
    const std::vector<Measurement> measurements = write_new_measurements(state, output);
    bool written = true;
    if (const std::string problem = output.finish(); !problem.empty()) {
        report(problem);
        written = false;
    }
    if (invocation.sheet) {
        // A spreadsheet program that hangs must not hang a script.
        limit.restart("writing to the spreadsheet", "the spreadsheet program may be busy or stopped");
        written = write_to_spreadsheet(measurements, invocation.sheet_layout) && written;
        limit.stop();
    }
    return written ? EXIT_DONE : EXIT_FAILED;
}

int stream(const Invocation& invocation, LinkState& state, Notices& notices, TimeLimit& limit)
{
    const auto session = open_kld540c_session(invocation, state, notices);
    if (!session)
        return EXIT_FAILED;
    LineOutput output(std::nullopt);
    state.kld540c_not_responding = false;
    state.acquire_single_data_points_flag = true;
    for (;;) {
        limit.restart("stream (waiting for a measurement)");
        session->link().serve_raised_requests();
        if (state.kld540c_not_responding)
            return EXIT_FAILED;
        write_new_measurements(state, output);
        // The window's link polls once a tick; so does this loop.
        std::this_thread::sleep_for(ThreadTickScheduler::TICK_PERIOD);
    }
}

// Prints the meter's time from the answer; false when there was none.
bool print_clock_answer(const std::optional<ClockAnswer>& answer)
{
    if (!answer || answer->not_responding || !answer->time)
        return false;
    std::cout << answer->time->text() << std::endl;
    return true;
}

int clock_get(const Invocation& invocation, LinkState& state, Notices& notices)
{
    const auto session = open_kld540c_session(invocation, state, notices);
    if (!session)
        return EXIT_FAILED;
    state.request_clock_read();
    session->link().serve_raised_requests();
    return print_clock_answer(state.take_clock_read_answer()) ? EXIT_DONE : EXIT_FAILED;
}

int clock_set(const Invocation& invocation, LinkState& state, Notices& notices)
{
    const auto session = open_kld540c_session(invocation, state, notices);
    if (!session)
        return EXIT_FAILED;
    state.request_clock_reset();
    session->link().serve_raised_requests();
    return print_clock_answer(state.take_clock_reset_answer()) ? EXIT_DONE : EXIT_FAILED;
}

// How often the progress is looked at while the upgrade worker runs.
constexpr std::chrono::milliseconds PROGRESS_CHECK_PERIOD{100};
// How long an interrupt waits for the exchange on the line: its read time-out, and its write.
constexpr std::chrono::milliseconds EXCHANGE_END_BOUND = port_settings::READ_TIMEOUT + std::chrono::seconds(1);

// Shows the progress until the upgrade worker has ended.
void follow_upgrade(Connect& link, const LinkState& state, UpgradeProgress& progress)
{
    while (link.upgrade_worker_running()) {
        progress.show(state.firmware_update_progress);
        std::this_thread::sleep_for(PROGRESS_CHECK_PERIOD);
    }
    link.wait_for_upgrade_worker();
    // After an early end the notice has said where it stopped; a bar drawn again would not.
    if (!state.firmware_update_stopped)
        progress.show(state.firmware_update_progress);
    progress.end_line();
}

// Whether the meter confirmed every block and command; says what it did not.
bool upgrade_acknowledged(const UpgradeReport& report_of_upgrade)
{
    const int blocks = report_of_upgrade.unacknowledged_blocks;
    const int commands = report_of_upgrade.unacknowledged_commands;
    if (blocks == 0 && commands == 0)
        return true;
    report("the meter did not acknowledge " + std::to_string(blocks) + " image blocks and " + std::to_string(commands)
        + " bootloader commands, so its firmware may not have been written correctly; leave the meter connected,"
          " turn it off, then turn it on while holding CLEAR button, and run meterctl upgrade again");
    return false;
}

int upgrade(const Invocation& invocation, LinkState& state, Notices& notices, TimeLimit& limit)
{
    if (!invocation.yes && !standard_input_is_terminal()) {
        report("upgrade erases the meter's firmware before it writes the new one, so it asks first, and standard "
               "input is no terminal to answer on: run it on a terminal, or give --yes");
        return EXIT_USAGE_ERROR;
    }
    UpgradeProgress progress(std::cerr, progress_style_for_standard_error());
    const UpgradeInterrupt interrupt([&progress, &state] {
        // An exchange ends within its read time-out; kept held (released, not unlocked) until the
        // process ends, none begins after it, so the meter is left between two exchanges.
        state.hold_exchanges(EXCHANGE_END_BOUND).release();
        progress.end_line();
        report("interrupted: " + meter_state_after_interrupt(state.firmware_update_progress));
    });
    NoticesBesideProgress upgrade_notices(notices, progress);
    auto session = open_session(invocation, state, upgrade_notices);
    if (!session || !answered_as_meter(*session))
        return EXIT_FAILED;

    state.request_firmware_update();
    // The meter is connected, so this tick starts the upgrade worker; no further tick is armed.
    session->link().monitor_link();
    if (state.request_firmware_update_flag.exchange(false)) {
        report(text_of(session->port_name()) + ": the upgrade did not start: the meter was lost before it could begin");
        return EXIT_FAILED;
    }
    // Every exchange of the upgrade has its own time-out, and ending the process in the middle
    // of it would leave the meter half-written; the wait for the application is bounded too.
    limit.stop();
    follow_upgrade(session->link(), state, progress);

    const UpgradeReport outcome = state.upgrade_report();
    if (upgrade_notices.answered_no()) {
        report("not upgraded: the question was answered no, and nothing was sent to the meter");
        return EXIT_FAILED;
    }
    if (outcome.stopped) {
        report("the upgrade stopped before it completed (the reason is above)");
        return EXIT_FAILED;
    }
    if (!upgrade_acknowledged(outcome))
        return EXIT_FAILED;
    if (outcome.progress != upgrade_step::COMPLETED) {
        report("the upgrade ended at " + std::to_string(outcome.progress) + "% without completing");
        return EXIT_FAILED;
    }

    // The application starts on a new session, as the next command would meet it.
    const QString port_name = session->port_name();
    session.reset();
    const ApplicationAnswer answer = wait_for_application(port_name);
    if (!answer.identity) {
        report("the upgrade completed, but the meter's application did not answer within "
            + std::to_string(APPLICATION_ANSWER_LIMIT.count()) + " s (" + answer.last_problem
            + "); turn the meter off and on again and run meterctl identify; if it still does not answer, "
              "turn it on while holding CLEAR button and run meterctl upgrade again");
        return EXIT_FAILED;
    }
    std::cout << meter_text(answer.identity->model) << ' ' << meter_text(answer.identity->version) << std::endl;
    return EXIT_DONE;
}

// The commands that talk to the meter, each under its time limit.
int run_on_meter(const Invocation& invocation, const std::string& name)
{
    // Only the upgrade asks: it erases the meter's firmware before it writes the new one.
    ConsoleNotices notices(
        invocation.command == Command::upgrade && !invocation.yes ? Questions::asked : Questions::answered_yes);
    LinkState state;
    TimeLimit limit(invocation.time_limit.value_or(default_time_limit(invocation.command)), name);
    switch (invocation.command) {
    case Command::identify:
        return identify(invocation, state, notices);
    case Command::download:
        return download(invocation, state, notices, limit);
    case Command::stream:
        return stream(invocation, state, notices, limit);
    case Command::clock_get:
        return clock_get(invocation, state, notices);
    case Command::clock_set:
        return clock_set(invocation, state, notices);
    case Command::upgrade:
        return upgrade(invocation, state, notices, limit);
    case Command::help:
    case Command::version:
    case Command::list:
    case Command::report:
    case Command::plot:
    case Command::summary:
    case Command::export_workbook:
        break;
    }
    return EXIT_USAGE_ERROR;
}

int run(const Invocation& invocation)
{
    switch (invocation.command) {
    case Command::help:
        std::cout << help_text();
        return EXIT_DONE;
    case Command::version:
        std::cout << version_text();
        return EXIT_DONE;
    case Command::list:
        return list_ports();
    case Command::identify:
        return run_on_meter(invocation, "identify");
    case Command::download:
        return run_on_meter(invocation, "download");
    case Command::stream:
        return run_on_meter(invocation, "stream (identifying the meter)");
    case Command::clock_get:
        return run_on_meter(invocation, "clock get");
    case Command::clock_set:
        return run_on_meter(invocation, "clock set");
    case Command::upgrade:
        return run_on_meter(invocation, "upgrade");
    case Command::report:
    case Command::plot:
        return write_review_output(invocation, std::cerr);
    case Command::summary:
        return write_summary(invocation, std::cout, std::cerr);
    case Command::export_workbook:
        return write_workbook_output(invocation, std::cerr);
    }
    return EXIT_USAGE_ERROR;
}

// The command line as the operator gave it, before there is an application to read it with.
QStringList arguments_of(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// report and plot draw, which takes a QApplication; on a machine without a display it draws
// offscreen. The other commands keep to the lighter QCoreApplication.
std::unique_ptr<QCoreApplication> make_application(int& argc, char** argv)
{
    bool drawing = false;
    try {
        drawing = draws(parse_command_line(arguments_of(argc, argv)).command);
    } catch (const UsageError&) {
        // Said once the application is there, from its own reading of the arguments.
    }
    if (!drawing)
        return std::make_unique<QCoreApplication>(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QApplication>(argc, argv);
}
}

int main(int argc, char** argv)
{
    const std::unique_ptr<QCoreApplication> application = make_application(argc, argv);
    Invocation invocation;
    try {
        invocation = parse_command_line(QCoreApplication::arguments().sliced(1));
    } catch (const UsageError& error) {
        report(error.what());
        std::cerr << "Try 'meterctl --help'." << std::endl;
        return EXIT_USAGE_ERROR;
    }
    if (invocation.verbose)
        enable_trace();
    trace_program_folders();
    try {
        return run(invocation);
    } catch (const std::exception& error) {
        // Port errors (an adapter pulled out mid-reply) and undecodable replies end the command.
        report(error.what());
        return EXIT_FAILED;
    }
}
