#include "window/end_signals.h"

// Windows sends a window program none of these signals: a logout or a shutdown reaches it as Qt's
// aboutToQuit, which run_program answers with a last intake.
void on_end_signals(QObject*, std::function<void()>) {}
