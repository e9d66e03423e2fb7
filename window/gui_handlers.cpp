// The window's handlers. None of them talks to the meter: each raises request flags for the
// link's next tick and, where an answer is awaited, shows the busy cursor until the intake has it.

#include "window/column_visibility.h"
#include "window/gui_main.h"
#include "window/intake.h"
#include "window/review_windows.h"
#include "window/startup.h"
#include "link/link_clock.h"
#include "link/link_state.h"
#include "link/notices.h"

#include <QLabel>
#include <QLineEdit>

namespace {
// Our own address: the meter maker's is not ours to give.
const QString WEB_ADDRESS = QStringLiteral("www.tesmar.example");
// The version and release date come from the build (project() in CMakeLists.txt).
const QString ABOUT_TEXT = QStringLiteral("Version " TESMAR_VERSION "  " TESMAR_RELEASE_DATE_US);
const QString CLOCK_QUESTION_TITLE = QStringLiteral("KLD-540C Clock");
}

void guiMain::click_acquire_data()
{
    download_count_.start(link_state_.bulk_records_received.load());
    link_state_.request_bulk_download();
    show_busy_cursor();
}

// The line that says streaming to the spreadsheet is paused speaks of streaming: it goes while
// nothing streams, and comes back with streaming while the pause lasts.
void guiMain::click_auto_connect()
{
    link_state_.acquire_single_data_points_flag = autoconnect == 1;
    labelStreamedExport->setVisible(autoconnect == 1 && exports_->streaming_paused());
}

void guiMain::read_meter_clock()
{
    link_state_.request_clock_read();
    show_busy_cursor();
}

void guiMain::set_meter_clock()
{
    const DateTime now = DateTime::from_qt(seams_.clock->local_now());
    const QString question = QStringLiteral("The Current Date/Time is:  ") + QString::fromStdString(now.clock_text())
        + QStringLiteral("\nDo you want to reset the KLD-540C clock?");
    if (!seams_.notices->ask_yes_no(CLOCK_QUESTION_TITLE, question, Answer::yes))
        return;
    link_state_.request_clock_reset();
    show_busy_cursor();
}

void guiMain::clear_tree()
{
    datatreeRows->clear();
    reviews_->clear_session();
    datapoints = 0;
    labelMeas->setText(measurement_count_text(datapoints));
    // Measurements cleared from the table can no longer be copied; the backup file holds them.
    catch_up_.forget_missed();
    write_streamed_export_line();
}

void guiMain::contents_window()
{
    seams_.notices->show_box(BoxKind::information, QStringLiteral("Contents "),
        QStringLiteral("Please visit ") + WEB_ADDRESS + QStringLiteral(" for more information."));
}

void guiMain::about_window() { seams_.notices->show_box(BoxKind::information, QStringLiteral("About"), ABOUT_TEXT); }

void guiMain::clear_search() { enterDescription->clear(); }

QString guiMain::description_text() const { return enterDescription ? enterDescription->text() : QString(); }

void guiMain::updateDataTree()
{
    set_displayed_columns(datatree, displayed_columns(checkboxTimestampVal, checkboxEpVal, checkboxVoltagesVal));
}

// The window goes at once; the process stays until the link's last tick has brought what it held
// into the table and the backup file.
void guiMain::close()
{
    master->hide();
    if (seams_.end_in_order)
        seams_.end_in_order();
    else
        on_closing();
}
