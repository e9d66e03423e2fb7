#include "window/gui_notices.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QThread>

namespace {
QMessageBox::Icon icon_for(BoxKind kind)
{
    switch (kind) {
    case BoxKind::information:
        return QMessageBox::Information;
    case BoxKind::warning:
        return QMessageBox::Warning;
    case BoxKind::error:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// The window manager draws a box's title itself, commonly in bold, between the window menu's icon
// and three buttons, with padding around each; a box narrower than all that cuts the title in the
// middle. Openbox's usual theme takes about seven lines of the title font for them; one more
// leaves a margin.
constexpr int TITLE_BAR_ROOM_IN_LINES = 8;

// A box sizes itself to its contents when shown; a spacer across its grid makes the title one of them.
void widen_for_title(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    QFont title_font = QApplication::font("QMdiSubWindowTitleBar");
    title_font.setBold(true);
    const QFontMetrics title(title_font);
    const int width = title.horizontalAdvance(box.windowTitle()) + TITLE_BAR_ROOM_IN_LINES * title.height();
    grid->addItem(
        new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), grid->rowCount(), 0, 1, grid->columnCount());
}
}

std::unique_ptr<QMessageBox> message_box(BoxKind kind, const QString& title, const QString& text, QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(icon_for(kind), title, text, QMessageBox::Ok, parent);
    // Texts carry what the meter and files said: "<h1>" must show as typed, not as a heading.
    box->setTextFormat(Qt::PlainText);
    widen_for_title(*box);
    return box;
}

std::unique_ptr<QMessageBox> question_box(
    const QString& title, const QString& text, Answer default_answer, QWidget* parent)
{
    auto box
        = std::make_unique<QMessageBox>(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box->setDefaultButton(default_answer == Answer::yes ? QMessageBox::Yes : QMessageBox::No);
    box->setTextFormat(Qt::PlainText);
    widen_for_title(*box);
    return box;
}

GuiNotices::GuiNotices(QWidget* parent) : parent_(parent)
{
    connect(this, &GuiNotices::work_posted, this, &GuiNotices::run_posted_work, Qt::QueuedConnection);
}

void GuiNotices::show_box(BoxKind kind, const QString& title, const QString& text)
{
    run_on_gui_thread([&] { message_box(kind, title, text, parent_)->exec(); });
}

bool GuiNotices::ask_yes_no(const QString& title, const QString& text, Answer default_answer)
{
    bool yes = false;
    run_on_gui_thread([&] { yes = question_box(title, text, default_answer, parent_)->exec() == QMessageBox::Yes; });
    return yes;
}

void GuiNotices::run_on_gui_thread(const std::function<void()>& work)
{
    if (QThread::currentThread() == thread()) {
        work();
        return;
    }
    Handover handover{work};
    std::unique_lock lock(posted_mutex_);
    posted_.push_back(&handover);
    emit work_posted();
    work_done_.wait(lock, [&] { return handover.done; });
}

void GuiNotices::run_posted_work()
{
    std::unique_lock lock(posted_mutex_);
    while (!posted_.empty()) {
        Handover* handover = posted_.front();
        posted_.pop_front();
        lock.unlock();
        handover->work();
        lock.lock();
        handover->done = true;
        work_done_.notify_all();
    }
}
