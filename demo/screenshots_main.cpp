// Renders the main window in its states to PNG files, so a person can look at them: built with no
// meter, with the upgrade-only meter, with the KLD-540C and a table of measurements, with two
// columns hidden, the clock question box, the firmware upgrade's question and its progress dialog over the
// window while it waits for the meter, part-way and done; then the review window over backup files
// of some months of made-up tests, without limits and with a least insulation resistance, and
// their report judged by it as a PDF file. The meter is the emulated one, in virtual time.

#include "testbed/emulated_link.h"
#include "testbed/named_control.h"
#include "window/gui_main.h"
#include "window/gui_notices.h"
#include "window/limits_editor.h"
#include "window/review_window.h"
#include "window/upgrade_progress_dialog.h"
#include "upgrade/firmware_upgrade.h"
#include "upgrade/upgrade_steps.h"
#include "backup/backup_file.h"
#include "backup/backup_lines.h"
#include "emulator/sample_measurements.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <cmath>
#include <iostream>
#include <map>

namespace {

constexpr std::size_t MEASUREMENTS_SHOWN = 40;

enum class Meter { none, kld_563c, kld_540c };

// Question boxes are rendered into the question file instead of asked, and given the answer.
class RenderingNotices final : public Notices {
public:
    RenderingNotices(QWidget* parent, QString file) : question_file(std::move(file)), parent_(parent) {}

    void show_box(BoxKind, const QString&, const QString&) override {}
    bool ask_yes_no(const QString& title, const QString& text, Answer default_answer) override
    {
        auto box = question_box(title, text, default_answer, parent_);
        box->show();
        save(box->grab(), question_file);
        return answer;
    }

    QString question_file;
    bool answer = false;

    static void save(const QPixmap& picture, const QString& file)
    {
        if (!picture.save(file))
            throw std::runtime_error("cannot write " + file.toStdString());
        std::cout << file.toStdString() << '\n';
    }

private:
    QWidget* parent_;
};

struct Scene {
    EmulatedLink link;
    QTemporaryDir home;
    QMainWindow root;
    RenderingNotices notices;
    std::unique_ptr<guiMain> window;

    Scene(Meter meter, const QString& question_file)
        : link(meter == Meter::kld_563c ? MeterModel::kld_563c : MeterModel::kld_540c)
        , notices(&root, question_file)
    {
        if (meter == Meter::none)
            link.ports.unplug();
        link.start();
        window = std::make_unique<guiMain>(
            &root, link.state, WindowSeams(&notices, &link.clock, QDir(home.path()).filePath("Tesmar/KLD-540C")));
        root.show();
    }

    void download(std::size_t count)
    {
        link.meter.add_measurements(insulation_test_measurements(count, link.clock.local_now().addDays(-1)));
        click("buttonAcquire");
        link.tick();
        window->insert_data();
    }

    void save(const QString& file) { RenderingNotices::save(root.grab(), file); }

    void click(const QString& button) { named_control<QAbstractButton>(root, button)->click(); }
    void choose(const QString& menu_entry) { named_control<QAction>(root, menu_entry)->trigger(); }

    // The progress dialog is a window of its own: it is drawn into the picture of the main window
    // where it stands over it.
    void save_with_progress_dialog(const QString& file)
    {
        QPixmap picture = root.grab();
        progress* dialog = window->progress_dialog();
        if (!dialog)
            throw std::runtime_error("no progress dialog to render for " + file.toStdString());
        QPainter painter(&picture);
        painter.drawPixmap(dialog->pos() - root.geometry().topLeft(), dialog->grab());
        painter.end();
        RenderingNotices::save(picture, file);
    }

    // The upgrade worker's progress as the check shows it; the request has been taken by a tick.
    void show_upgrade_progress(int value)
    {
        link.state.request_firmware_update_flag = false;
        link.state.firmware_update_progress = value;
        window->update_display();
    }
};

// A transfer under way.
constexpr int PART_WAY = 45;

// Some months of made-up insulation tests: each motor is tested every week, at three voltages;
// one motor's winding ages until it is rewound.
struct TestedMotor {
    const char* description;
    double first_ohms;
    double monthly_factor;  // how the resistance changes month by month
    int rewound_in_week;    // 0: never
};
constexpr int WEEKS = 26;
constexpr TestedMotor MOTORS[] = {
    {"Motor 4, winding to frame", 4.0e10, 0.62, 18},
    {"Pump 7, winding to frame", 2.5e9, 0.97, 0},
    {"Fan 2, phase to phase", 6.0e11, 1.01, 0},
};
constexpr double REWOUND_OHMS = 1.5e11;
constexpr double REWOUND_WEEKLY_FACTOR = 0.98;
constexpr double WEEKS_A_MONTH = 4.35;
constexpr std::uint8_t TEST_VOLTAGE_CODES[] = {5, 6, 7};
// Lower test voltages read a little higher on the same insulation: this much more per step down.
constexpr double LOWER_VOLTAGE_RISE = 0.15;
constexpr int PERIOD = 60;
constexpr QSize REVIEW_SIZE(1000, 700);
// Motor 4's rows in its sixth week, nine tests a week.
constexpr int SHOWN_SELECTION_FIRST = 5 * 9;
constexpr int SHOWN_SELECTION_ROWS = 3;
// The least insulation resistance the verdicts' picture judges by.
constexpr double VERDICTS_LEAST_OHMS = 1e10;

// Every motor's weekly tests at three voltages each, in the order they were taken.
std::vector<Measurement> weekly_tests(QDate first_day)
{
    std::vector<Measurement> tests;
    for (int week = 0; week < WEEKS; ++week) {
        const QDate day = first_day.addDays(7 * week);
        int hour = 8;
        for (const TestedMotor& motor : MOTORS) {
            const bool rewound = motor.rewound_in_week > 0 && week >= motor.rewound_in_week;
            const double months = week / WEEKS_A_MONTH;
            const double ohms = rewound ? REWOUND_OHMS * std::pow(REWOUND_WEEKLY_FACTOR, week - motor.rewound_in_week)
                                        : motor.first_ohms * std::pow(motor.monthly_factor, months);
            int minute = 5;
            for (const std::uint8_t code : TEST_VOLTAGE_CODES) {
                const double at_voltage = ohms * (1.0 + LOWER_VOLTAGE_RISE * (TEST_VOLTAGE_CODES[2] - code));
                tests.push_back({DateTime::from_qt(QDateTime(day, QTime(hour, minute))), at_voltage, PERIOD, code});
                minute += 3;
            }
            ++hour;
        }
    }
    return tests;
}

// The meter keeps the tests; on the first day of each month the operator downloads the month's
// into that day's backup file, under a description of them.
QStringList write_monthly_downloads(const QString& folder)
{
    const QDate first_day(2026, 6, 1);
    std::map<QDate, QStringList> downloads;
    for (const Measurement& test : weekly_tests(first_day)) {
        const QDate month(test.date_time.year, test.date_time.month, 1);
        downloads[month.addMonths(1)] << QString::fromStdString(measurement_line(test));
    }
    const QDate rewound = first_day.addDays(7 * MOTORS[0].rewound_in_week);
    const QLocale english(QLocale::English);
    QStringList paths;
    for (const auto& [day, lines] : downloads) {
        const QDate month = day.addMonths(-1);
        QString description
            = QStringLiteral("Bay 3, checks of ") + english.toString(month, QStringLiteral("MMMM yyyy"));
        if (month.month() == rewound.month())
            description
                += QStringLiteral("; Motor 4 rewound on ") + english.toString(rewound, QStringLiteral("d MMMM"));
        BackupFile file(folder, day);
        const QString recorded_on = QString::fromStdString(DateTime::from_qt(QDateTime(day, QTime(8, 0))).text());
        file.append(header_block(description, recorded_on) + lines);
        if (file.paused())
            throw std::runtime_error("cannot write " + file.name().toStdString());
        paths << file.name();
    }
    return paths;
}

// The same window with a least insulation resistance for all objects, as the operator types it:
// the limit's line, and a cross over each point below it.
void save_verdicts(ReviewWindow& window, const QDir& out)
{
    LimitsEditor* editor = window.limits_editor();
    const int insulation = editor->kind_box()->findText(QStringLiteral("Insulation: at least"));
    editor->kind_box()->setCurrentIndex(insulation);
    emit editor->kind_box()->activated(insulation);
    editor->lower_field()->setText(QString::number(VERDICTS_LEAST_OHMS, 'g'));
    emit editor->lower_field()->editingFinished();
    window.table()->clearSelection();
    QApplication::processEvents();
    RenderingNotices::save(window.grab(), out.filePath("12-verdicts.png"));
}

// The review window over those files, some rows selected so their points show highlighted.
void save_review_window(const QDir& out, RenderingNotices& notices)
{
    QTemporaryDir folder;
    const QStringList paths = write_monthly_downloads(folder.path());
    // Limits of the pictures' own, not the user's.
    ReviewWindow window(ReviewSeams{
        .notices = &notices, .backup_folder = folder.path(), .limit_settings_file = folder.filePath("limits.ini")});
    window.resize(REVIEW_SIZE);
    window.show();
    QEventLoop shown;
    QObject::connect(&window, &ReviewWindow::filesShown, &shown, &QEventLoop::quit);
    window.open_files(paths);
    shown.exec();
    QTableView* table = window.table();
    const QItemSelection rows(table->model()->index(SHOWN_SELECTION_FIRST, 0),
        table->model()->index(SHOWN_SELECTION_FIRST + SHOWN_SELECTION_ROWS - 1, 0));
    table->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table->scrollTo(rows.indexes().front(), QAbstractItemView::PositionAtTop);
    // The chart lays its legend and series out on posted events.
    QApplication::processEvents();
    RenderingNotices::save(window.grab(), out.filePath("10-review-window.png"));
    save_verdicts(window, out);
    // Judged by that least insulation resistance; scripts/screenshots.sh turns its first page into
    // a picture.
    const QString report = out.filePath("11-report.pdf");
    bool written = false;
    QEventLoop finished;
    QObject::connect(&window, &ReviewWindow::reportFinished, &finished, [&](bool outcome) {
        written = outcome;
        finished.quit();
    });
    if (window.save_report(report, QStringLiteral("Insulation Resistance, June to November 2026")))
        finished.exec();
    if (!written)
        throw std::runtime_error("cannot write " + report.toStdString());
    std::cout << report.toStdString() << '\n';
}

}

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots"));
    if (!out.mkpath("."))
        std::cerr << "cannot make the folder " << out.path().toStdString() << '\n';
    try {
        const QString question_file = out.filePath("5-clock-question.png");
        Scene(Meter::none, question_file).save(out.filePath("1-no-meter.png"));
        Scene(Meter::kld_563c, question_file).save(out.filePath("2-upgrade-only-meter.png"));
        Scene with_table(Meter::kld_540c, question_file);
        with_table.download(MEASUREMENTS_SHOWN);
        with_table.save(out.filePath("3-kld540c-measurements.png"));
        with_table.click("checkboxEp");
        with_table.click("checkboxVoltages");
        with_table.save(out.filePath("4-two-columns-hidden.png"));
        with_table.choose("setClockEntry");
        // The upgrade asks on its worker once it has checked the image; the box is drawn here.
        with_table.notices.question_file = out.filePath("6-upgrade-question.png");
        with_table.notices.ask_yes_no(QString::fromLatin1(UPGRADE_QUESTION_TITLE),
            upgrade_question(with_table.link.state.identity(), QStringLiteral("KLD540C_3.16.bin")), Answer::no);
        with_table.choose("firmwareUpgradeEntry");
        with_table.save_with_progress_dialog(out.filePath("7-upgrade-starting.png"));
        with_table.show_upgrade_progress(PART_WAY);
        with_table.save_with_progress_dialog(out.filePath("8-upgrade-part-way.png"));
        with_table.show_upgrade_progress(upgrade_step::EXIT_SENT);
        with_table.save_with_progress_dialog(out.filePath("9-upgrade-done.png"));
        save_review_window(out, with_table.notices);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        guiMain::iconfile.remove();
        return 1;
    }
    // The program removes its icon file only as it kills itself.
    guiMain::iconfile.remove();
    return 0;
}
