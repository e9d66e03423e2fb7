#pragma once
// The intake's boxes, shown one at a time, each after the batch it reports on has been taken in.
// A run of the intake started while one of them is open (its event loop runs the timers) leaves
// its own boxes to the loop already showing, so they follow one another instead of stacking.

#include "link/notices.h"

#include <QString>

#include <deque>
#include <functional>

class BoxQueue {
public:
    explicit BoxQueue(Notices& notices) : notices_(notices) {}

    void queue(BoxKind kind, const QString& title, const QString& text);
    // Shows the queued boxes in turn; does nothing when called from inside one of them.
    void show_queued();
    // Runs `work` with its boxes queued but never shown, then drops them: nobody is there to
    // answer them at the end of the operator's session.
    void drop_boxes_of(const std::function<void()>& work);

private:
    struct QueuedBox {
        BoxKind kind;
        QString title;
        QString text;
    };

    Notices& notices_;
    std::deque<QueuedBox> queued_;
    bool showing_ = false;
};
