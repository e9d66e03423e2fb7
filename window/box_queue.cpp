#include "window/box_queue.h"

#include <QScopedValueRollback>

void BoxQueue::queue(BoxKind kind, const QString& title, const QString& text)
{
    queued_.push_back({kind, title, text});
}

void BoxQueue::show_queued()
{
    if (showing_)
        return;
    QScopedValueRollback showing(showing_, true);
    while (!queued_.empty()) {
        const QueuedBox box = queued_.front();
        queued_.pop_front();
        notices_.show_box(box.kind, box.title, box.text);
    }
}

void BoxQueue::drop_boxes_of(const std::function<void()>& work)
{
    {
        const QScopedValueRollback no_boxes(showing_, true);
        work();
    }
    queued_.clear();
}
