#include "window/end_signals.h"

// Windows sends a window program none of these signals: a logout or a shutdown reaches it as the
// window's close, which the close button's path already takes.
void on_end_signals(QObject*, std::function<void()>) {}
