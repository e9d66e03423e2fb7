// Boxes and questions through the window's notices, from the GUI thread and from another thread.

#include "window/gui_notices.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

// Opens real message boxes through GuiNotices and has a timer click their buttons, since a modal
// box holds its caller until it is answered. A BoxAnswerer must exist before the box is asked for;
// it notes what the box showed, then clicks. When the caller is a second thread, the test thread
// has to run the event loop through run_events_until until the shared flag is set, and joins the
// thread afterwards. The width tests need no answerer: they show boxes without waiting for an
// answer.
struct SeenBox {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool caller_waiting = false;
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
};

// Answers the next box shown on the event loop by clicking `button`, noting what it showed.
class BoxAnswerer {
public:
    BoxAnswerer(QMessageBox::StandardButton button, const std::atomic<bool>& caller_returned)
    {
        // The flag is held by reference and read on a later timeout, so it must outlive the
        // answerer; the tests declare it first.
        QObject::connect(&poll_, &QTimer::timeout, [this, button, &caller_returned] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Stopped before the click, so one answerer deals with one box.
            poll_.stop();
            // Noted before the click, which lets the caller go on: caller_waiting comes out true
            // only if the flag is still false while the box is up.
            seen = {box->windowTitle(), box->text(), box->icon(), !caller_returned,
                box->standardButton(box->defaultButton())};
            box->button(button)->click();
        });
        poll_.start(10);
    }
    SeenBox seen;

private:
    QTimer poll_;
};

void run_events_until(const std::atomic<bool>& done)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Each pass handles events for at most 10 ms, so the flag and the deadline are soon read
    // again.
    while (!done && std::chrono::steady_clock::now() < give_up)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(done) << "the box was never answered";
}

TEST(GuiNotices, ABoxFromAnotherThreadWaitsUntilTheOperatorDismissesIt)
{
    QWidget parent;
    GuiNotices notices(&parent);
    std::atomic<bool> returned{false};
    BoxAnswerer answerer(QMessageBox::Ok, returned);
    std::thread tick([&] {
        notices.show_box(BoxKind::warning, "Error", "KLD-540C Not Responding");
        returned = true;
    });
    run_events_until(returned);
    tick.join();

    EXPECT_TRUE(answerer.seen.caller_waiting);
    EXPECT_EQ(answerer.seen.title, "Error");
    EXPECT_EQ(answerer.seen.text, "KLD-540C Not Responding");
    EXPECT_EQ(answerer.seen.icon, QMessageBox::Warning);
}

TEST(GuiNotices, QuestionsReturnTheAnswerOnEitherThread)
{
    struct Case {
        bool from_other_thread;
        QMessageBox::StandardButton button;
        bool expected;
    };
    for (const Case c : {Case{true, QMessageBox::Yes, true}, Case{true, QMessageBox::No, false},
             Case{false, QMessageBox::Yes, true}, Case{false, QMessageBox::No, false}}) {
        SCOPED_TRACE(std::to_string(c.from_other_thread) + " " + std::to_string(c.expected));
        QWidget parent;
        GuiNotices notices(&parent);
        std::atomic<bool> returned{false};
        // Starts as the opposite of the expected answer: where Yes should give true it begins
        // false, so an answer never stored fails the check.
        bool answer = !c.expected;
        BoxAnswerer answerer(c.button, returned);
        auto ask = [&] {
            answer = notices.ask_yes_no("KLD-540C Clock", "Do you want to reset the KLD-540C clock?", Answer::yes);
            returned = true;
        };
        if (c.from_other_thread) {
            std::thread caller(ask);
            run_events_until(returned);
            caller.join();
        } else {
            // No event loop is run here: the box runs its own while it is open, and that loop
            // fires the answerer's timer.
            ask();
        }
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(answerer.seen.icon, QMessageBox::Question);
        EXPECT_EQ(answerer.seen.title, "KLD-540C Clock");
    }
}

// Return gives the answer the question was asked with.
TEST(GuiNotices, AQuestionDefaultsToTheAnswerAskedFor)
{
    for (const auto& [default_answer, button] :
        {std::pair{Answer::yes, QMessageBox::Yes}, std::pair{Answer::no, QMessageBox::No}}) {
        QWidget parent;
        GuiNotices notices(&parent);
        std::atomic<bool> returned{false};
        // The click is No in both cases, so the default noted for the Yes case cannot come from
        // the button clicked.
        BoxAnswerer answerer(QMessageBox::No, returned);
        notices.ask_yes_no("Firmware Upgrade", "Upgrade?", default_answer);
        EXPECT_EQ(answerer.seen.default_button, button);
    }
}

// The window manager draws the title in its own bar, commonly bold, beside an icon and three
// buttons about a line high each; a box only as wide as its text gets its title cut.
TEST(GuiNotices, BoxesAreWideEnoughForTheirTitles)
{
    QFont title_font = QApplication::font("QMdiSubWindowTitleBar");
    title_font.setBold(true);
    const QFontMetrics title_bar(title_font);
    for (const QString& title : {QString("Failed to Create a Backup File"), QString("Error")}) {
        SCOPED_TRACE(title.toStdString());
        for (const auto& box : {message_box(BoxKind::error, title, "No Backups will be Performed", nullptr),
                 question_box(title, "Yes?", Answer::yes, nullptr)}) {
            // Shown before it is measured, because a message box settles its size when it is
            // shown.
            box->show();
            EXPECT_GE(box->width(), title_bar.horizontalAdvance(title) + 4 * title_bar.height());
        }
    }
}

TEST(GuiNotices, BoxesWithShortTitlesKeepTheirWidth)
{
    auto box = message_box(BoxKind::information, "About", "Version 2.0.10  09/14/2023", nullptr);
    // A plain box with the same icon, text and button is the yardstick: room kept for a title must
    // not widen a box whose text already needs more.
    QMessageBox plain(QMessageBox::Information, "About", "Version 2.0.10  09/14/2023", QMessageBox::Ok);
    box->show();
    plain.show();
    EXPECT_EQ(box->width(), plain.width());
}

}
