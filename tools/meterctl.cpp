// meterctl: the meter link on the command line, for labs that script and for checking a meter
// without the window. It runs the program's own link code on a port it opens itself.

#include "command_line.h"
#include "console_notices.h"
#include "data_point.h"
#include "meter_session.h"
#include "thread_tick_scheduler.h"
#include "trace.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <iostream>
#include <thread>

namespace {
void report(const std::string& message) { std::cerr << "meterctl: " << message << std::endl; }

std::string text_of(const QString& text) { return text.toLocal8Bit().toStdString(); }

std::vector<PortInfo> ports_by_name()
{
    auto ports = QtSerialPorts().list();
    std::sort(ports.begin(), ports.end(), [](const PortInfo& a, const PortInfo& b) { return a.name < b.name; });
    return ports;
}

int list_ports()
{
    for (const PortInfo& port : ports_by_name())
        std::cout << (is_meter_adapter(port) ? '*' : ' ') << '\t' << text_of(port.name) << '\t'
                  << text_of(port.description) << '\t' << text_of(port.hardware_id) << '\n';
    return EXIT_DONE;
}

// The port named with --port, else the first adapter in name order, as the link would take it.
std::optional<QString> meter_port(const Invocation& invocation)
{
    if (invocation.port)
        return invocation.port;
    const auto ports = ports_by_name();
    const auto adapter = std::find_if(ports.begin(), ports.end(), is_meter_adapter);
    if (adapter == ports.end())
        return std::nullopt;
    return adapter->name;
}

std::unique_ptr<MeterSession> open_session(const Invocation& invocation, Notices& notices)
{
    const auto port = meter_port(invocation);
    if (!port) {
        report(std::string("no meter adapter found (no port's hardware ID contains ") + ADAPTER_ID
            + "); plug the meter in or name its port with --port");
        return nullptr;
    }
    auto session = std::make_unique<MeterSession>(*port, notices);
    if (!session->connected()) {
        report("no meter answered on " + text_of(*port) + "; check that it is switched on (--verbose shows the exchange)");
        return nullptr;
    }
    return session;
}

// download, stream and the clock work with the fully supported meter only, as in the window.
std::unique_ptr<MeterSession> open_kld540c_session(const Invocation& invocation, Notices& notices)
{
    auto session = open_session(invocation, notices);
    if (session && !session->is_kld540c()) {
        report("no KLD-540C answered on " + text_of(session->port_name()) + "; other devices can only be identified");
        return nullptr;
    }
    return session;
}

int identify(const Invocation& invocation, Notices& notices)
{
    const auto session = open_session(invocation, notices);
    if (!session)
        return EXIT_FAILED;
    QString model;
    QString version;
    {
        std::lock_guard lock(Connect::link_state_lock);
        model = Connect::model;
        version = Connect::version;
    }
    // A failed model request leaves both texts empty; so does a device that is no meter of ours.
    if (model.isEmpty() && version.isEmpty()) {
        report("the meter did not answer the model request");
        return EXIT_FAILED;
    }
    std::cout << "Model: " << text_of(model) << "\nVersion: " << text_of(version) << "\nSupport: "
              << (session->is_kld540c() ? "full (KLD-540C)" : "upgrade only (KLD-563C)") << std::endl;
    return EXIT_DONE;
}

// Where measurement lines go: standard output, or a file replaced by this run.
class LineOutput {
public:
    explicit LineOutput(const std::optional<QString>& file_name)
    {
        if (!file_name)
            return;
        file_.setFileName(*file_name);
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            failed_ = "cannot write " + text_of(*file_name) + " (" + text_of(file_.errorString()) + ")";
    }

    // Empty while all is well.
    const std::string& failure() const { return failed_; }

    void write(const std::string& line)
    {
        if (!file_.isOpen()) {
            std::cout << line << std::endl;
            return;
        }
        const QByteArray bytes = QByteArray::fromStdString(line + '\n');
        if (failed_.empty() && file_.write(bytes) != bytes.size())
            failed_ = "cannot write " + text_of(file_.fileName()) + " (" + text_of(file_.errorString()) + ")";
    }

private:
    QFile file_;
    std::string failed_;
};

void write_new_measurements(LineOutput& output)
{
    if (!Connect::data_available_flag.exchange(false))
        return;
    for (const Measurement& measurement : Connect::copy_batch())
        output.write(measurement_line(measurement));
}

int download(const Invocation& invocation, Notices& notices)
{
    // Before the meter is asked, so a bad file name costs no download.
    LineOutput output(invocation.csv_file);
    if (!output.failure().empty()) {
        report(output.failure());
        return EXIT_FAILED;
    }
    const auto session = open_kld540c_session(invocation, notices);
    if (!session)
        return EXIT_FAILED;
    Connect::kld540c_not_responding = false;
    session->link().bulk();
    if (Connect::kld540c_not_responding)
        return EXIT_FAILED;
    write_new_measurements(output);
    if (!output.failure().empty()) {
        report(output.failure());
        return EXIT_FAILED;
    }
    return EXIT_DONE;
}

int stream(const Invocation& invocation, Notices& notices)
{
    const auto session = open_kld540c_session(invocation, notices);
    if (!session)
        return EXIT_FAILED;
    LineOutput output(std::nullopt);
    Connect::kld540c_not_responding = false;
    Connect::acquire_single_data_points_flag = true;
    for (;;) {
        session->link().poll();
        if (Connect::kld540c_not_responding)
            return EXIT_FAILED;
        write_new_measurements(output);
        // The window's link polls once a tick; so does this loop.
        std::this_thread::sleep_for(ThreadTickScheduler::TICK_PERIOD);
    }
}

std::optional<DateTime> meter_clock()
{
    std::lock_guard lock(Connect::link_state_lock);
    return Connect::returned_time;
}

int clock_get(const Invocation& invocation, Notices& notices)
{
    const auto session = open_kld540c_session(invocation, notices);
    if (!session)
        return EXIT_FAILED;
    Connect::kld540c_not_responding = false;
    session->link().request_clock_read();
    const auto time = meter_clock();
    if (Connect::kld540c_not_responding || !time)
        return EXIT_FAILED;
    std::cout << time->text() << std::endl;
    return EXIT_DONE;
}

int clock_set(const Invocation& invocation, Notices& notices)
{
    const auto session = open_kld540c_session(invocation, notices);
    if (!session)
        return EXIT_FAILED;
    Connect::kld540c_not_responding = false;
    Connect::clock_reset = false;
    session->link().request_clock_reset();
    const auto time = meter_clock();
    if (!Connect::clock_reset || Connect::kld540c_not_responding || !time)
        return EXIT_FAILED;
    std::cout << time->text() << std::endl;
    return EXIT_DONE;
}

int run(const Invocation& invocation)
{
    ConsoleNotices notices;
    switch (invocation.command) {
    case Command::help:
        std::cout << HELP_TEXT;
        return EXIT_DONE;
    case Command::list:
        return list_ports();
    case Command::identify:
        return identify(invocation, notices);
    case Command::download:
        return download(invocation, notices);
    case Command::stream:
        return stream(invocation, notices);
    case Command::clock_get:
        return clock_get(invocation, notices);
    case Command::clock_set:
        return clock_set(invocation, notices);
    }
    return EXIT_USAGE_ERROR;
}
}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    Invocation invocation;
    try {
        invocation = parse_command_line(application.arguments().sliced(1));
    } catch (const UsageError& error) {
        report(error.what());
        std::cerr << "Try 'meterctl --help'." << std::endl;
        return EXIT_USAGE_ERROR;
    }
    if (invocation.verbose)
        set_trace_sink([](std::string_view line) { std::cerr << line << std::endl; });
    else
        set_trace_sink([](std::string_view) {});
    try {
        return run(invocation);
    } catch (const std::exception& error) {
        // Port errors (an adapter pulled out mid-reply) and undecodable replies end the command.
        report(error.what());
        return EXIT_FAILED;
    }
}
