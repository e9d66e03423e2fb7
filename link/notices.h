#pragma once
// Every message box and question goes through this interface. The window shows them on the event
// loop and blocks the calling thread until the operator dismisses them; meterctl prints them;
// tests record them.

#include <QString>

enum class BoxKind { information, warning, error };

// The answer a question gives when the operator just presses Return.
enum class Answer { yes, no };

class Notices {
public:
    virtual ~Notices() = default;
    virtual void show_box(BoxKind kind, const QString& title, const QString& text) = 0;
    // A yes/no question; true for yes.
    virtual bool ask_yes_no(const QString& title, const QString& text, Answer default_answer) = 0;
};
