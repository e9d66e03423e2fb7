#pragma once
// Message boxes and questions on the window's event loop. A call from another thread (the link's
// tick, the upgrade worker) waits until the operator has dismissed the box, as a call on the GUI
// thread does.

#include "link/notices.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QMessageBox;

// The boxes as the operator sees them, not yet shown; each wide enough for its title.
std::unique_ptr<QMessageBox> message_box(BoxKind kind, const QString& title, const QString& text, QWidget* parent);
std::unique_ptr<QMessageBox> question_box(
    const QString& title, const QString& text, Answer default_answer, QWidget* parent);

class GuiNotices final : public QObject, public Notices {
    Q_OBJECT
public:
    // Must be made on the GUI thread. Boxes are shown over `parent`, which may still be hidden.
    explicit GuiNotices(QWidget* parent);

    void show_box(BoxKind kind, const QString& title, const QString& text) override;
    bool ask_yes_no(const QString& title, const QString& text, Answer default_answer) override;

signals:
    void work_posted();

private:
    struct Handover {
        std::function<void()> work;
        bool done = false;
    };

    void run_on_gui_thread(const std::function<void()>& work);
    void run_posted_work();

    QPointer<QWidget> parent_;
    // Work handed over by other threads, guarded by our own mutex so that each hand-over is
    // ordered for the thread sanitizer too.
    std::mutex posted_mutex_;
    std::condition_variable work_done_;
    std::deque<Handover*> posted_;
};
