#pragma once
// Text that came from the meter, made safe to show on a terminal or a status line. A device can
// put anything in its model and version fields, and an ESC sequence or a line break printed as it
// is would move the cursor, recolour the terminal or split a "Model:" line in two.

#include <QString>

// `text` with every control character escaped: \n, \r and \t by name, other C0 controls and DEL
// as \xHH, C1 controls and the marks that change the text's direction as \uHHHH, and the
// backslash itself as \\ so that an escape in the result always stands for a control character. Everything else, "Ω"
// and "ü" included, stays as it is.
QString printable_text(const QString& text);
