#pragma once
// The main window's side of the review: File > Open Backup… opens a "Review" window on the chosen
// files, View > Plot of this session one on the measurements the table took in, which follows
// every batch the intake takes in after it. The review windows are top-level windows of their own;
// closing one deletes it, and those still open go with the main window.

#include "window/review_window.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QMenu;
struct WindowSeams;

// The review windows' seams from the main window's: its boxes and backup folder, the meter that
// answers the link, and the columns its switches leave on (`switches`, read when a report is
// written). The link state outlives the review windows.
ReviewSeams main_window_review_seams(
    const WindowSeams& seams, const LinkState& link_state, std::function<ColumnLayout()> switches);

class ReviewWindows final : public QObject {
    Q_OBJECT
public:
    // `seams` for every review window, but its meter and report columns for the session's alone:
    // backup files may come from any meter, and their report shows every column. `backup_file` is the path of this
    // session's backup file.
    ReviewWindows(QWidget* main_window, ReviewSeams seams, QString backup_file);
    ~ReviewWindows() override;

    // File > Open Backup… and View > Plot of this session.
    void add_file_entries(QMenu* file);
    void add_view_entries(QMenu* view);

    // A review window on the files.
    ReviewWindow* open_backups(const QStringList& paths);
    // The session's review window, made when there is none.
    ReviewWindow* show_session();

    // A batch the intake took in: its header block and the measurements new to the table.
    void take_in_batch(const QString& description, const QString& recorded_on, std::vector<Measurement> added);
    // "Clear List": the session starts again.
    void clear_session();

private:
    ReviewWindow* make_window(ReviewSeams seams);
    void ask_for_backups();

    QWidget* main_window_;
    ReviewSeams seams_;
    QString backup_file_name_;
    // What the table took in since it was last cleared, for a session window opened later.
    ReviewData session_;
    QPointer<ReviewWindow> session_window_;
    std::vector<QPointer<ReviewWindow>> windows_;
};
