// Renders the main window in its states to PNG files, so a person can look at them: built with no
// meter, with the upgrade-only meter, with the KLD-540C and a table of measurements, with two
// columns hidden, the clock question box, and the firmware upgrade's progress dialog over the
// window while it waits for the meter, part-way and done. The meter is the emulated one, in
// virtual time.

#include "testbed/emulated_link.h"
#include "testbed/named_control.h"
#include "window/upgrade_progress_dialog.h"
#include "window/gui_main.h"
#include "window/gui_notices.h"
#include "emulator/sample_measurements.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QTemporaryDir>

#include <iostream>

namespace {

constexpr std::size_t MEASUREMENTS_SHOWN = 40;

enum class Meter { none, kld_563c, kld_540c };

// Question boxes are rendered instead of asked, and answered no.
class RenderingNotices final : public Notices {
public:
    RenderingNotices(QWidget* parent, QString question_file) : parent_(parent), question_file_(std::move(question_file))
    {
    }

    void show_box(BoxKind, const QString&, const QString&) override {}
    bool ask_yes_no(const QString& title, const QString& text) override
    {
        auto box = question_box(title, text, parent_);
        box->show();
        save(box->grab(), question_file_);
        return false;
    }

    static void save(const QPixmap& picture, const QString& file)
    {
        if (!picture.save(file))
            throw std::runtime_error("cannot write " + file.toStdString());
        std::cout << file.toStdString() << '\n';
    }

private:
    QWidget* parent_;
    QString question_file_;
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

constexpr int PART_WAY = 45;
constexpr int BOOTLOADER_LEFT = 99;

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
        with_table.choose("firmwareUpgradeEntry");
        with_table.save_with_progress_dialog(out.filePath("6-upgrade-starting.png"));
        with_table.show_upgrade_progress(PART_WAY);
        with_table.save_with_progress_dialog(out.filePath("7-upgrade-part-way.png"));
        with_table.show_upgrade_progress(BOOTLOADER_LEFT);
        with_table.save_with_progress_dialog(out.filePath("8-upgrade-done.png"));
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        guiMain::iconfile.remove();
        return 1;
    }
    // The program removes its icon file only as it kills itself.
    guiMain::iconfile.remove();
    return 0;
}
