#include "window/review_windows.h"

#include "window/gui_main.h"
#include "window/review_data_append.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

#include <utility>

namespace {
const QString BACKUP_FILTER = QStringLiteral("Backup files (*.csv)");
}

ReviewSeams main_window_review_seams(
    const WindowSeams& seams, const LinkState& link_state, std::function<ColumnLayout()> switches)
{
    const auto connected_meter = [&link_state] {
        const bool known = link_state.connection.load() && !link_state.kld540c_mismatch.load();
        return known ? link_state.identity() : MeterIdentity{};
    };
    return {seams.review_notices, seams.backup_folder, connected_meter, std::move(switches)};
}

ReviewWindows::ReviewWindows(QWidget* main_window, ReviewSeams seams, QString backup_file)
    : main_window_(main_window)
    , seams_(std::move(seams))
    , backup_file_name_(QFileInfo(backup_file).fileName())
{
}

ReviewWindows::~ReviewWindows()
{
    for (const QPointer<ReviewWindow>& window : windows_)
        delete window.data();
}

void ReviewWindows::add_file_entries(QMenu* file)
{
    file->addAction(QStringLiteral("&Open Backup…"), this, &ReviewWindows::ask_for_backups);
    file->addSeparator();
}

void ReviewWindows::add_view_entries(QMenu* view)
{
    view->addAction(QStringLiteral("&Plot of this session"), this, &ReviewWindows::show_session);
}

void ReviewWindows::ask_for_backups()
{
    const QStringList paths = QFileDialog::getOpenFileNames(
        main_window_, QStringLiteral("Open Backup"), seams_.backup_folder, BACKUP_FILTER);
    if (!paths.isEmpty())
        open_backups(paths);
}

// Closed windows are forgotten as new ones come, so the list stays as long as the open ones.
ReviewWindow* ReviewWindows::make_window(ReviewSeams seams)
{
    std::erase_if(windows_, [](const QPointer<ReviewWindow>& window) { return window.isNull(); });
    auto* window = new ReviewWindow(std::move(seams));
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The program's icon, which the main window takes from its icon file.
    window->setWindowIcon(main_window_->windowIcon());
    windows_.emplace_back(window);
    return window;
}

ReviewWindow* ReviewWindows::open_backups(const QStringList& paths)
{
    ReviewSeams backups = seams_;
    backups.meter = nullptr;
    backups.report_columns = nullptr;
    ReviewWindow* window = make_window(std::move(backups));
    window->show();
    window->open_files(paths);
    return window;
}

ReviewWindow* ReviewWindows::show_session()
{
    if (!session_window_) {
        session_window_ = make_window(seams_);
        session_window_->show_the_session();
        session_window_->add_measurements(session_);
    }
    session_window_->show();
    session_window_->raise();
    session_window_->activateWindow();
    return session_window_;
}

// A batch that brought nothing new still wrote its header block; the review leaves it out, as it
// holds no measurement to describe.
void ReviewWindows::take_in_batch(
    const QString& description, const QString& recorded_on, std::vector<Measurement> added)
{
    if (added.empty())
        return;
    ReviewData batch;
    batch.blocks.push_back({backup_file_name_, description, recorded_on});
    batch.measurements.reserve(added.size());
    for (Measurement& measurement : added)
        batch.measurements.push_back({measurement, 0});
    append_review_data(session_, batch);
    if (session_window_)
        session_window_->add_measurements(std::move(batch));
}

void ReviewWindows::clear_session()
{
    session_ = {};
    if (session_window_)
        session_window_->clear();
}
