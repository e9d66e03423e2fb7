// meterctl's questions on the terminal: what the operator types, and what the question says.

#include "tools/console_notices.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

namespace {

// Standard error while it lives.
class CapturedErrors {
public:
    CapturedErrors() : previous_(std::cerr.rdbuf(text_.rdbuf())) {}
    ~CapturedErrors() { std::cerr.rdbuf(previous_); }
    CapturedErrors(const CapturedErrors&) = delete;
    CapturedErrors& operator=(const CapturedErrors&) = delete;
    std::string text() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::streambuf* previous_;
};

TEST(ConsoleNotices, AnAskedQuestionTakesYOrYesAndReturnGivesTheDefault)
{
    struct Case {
        const char* typed;
        Answer default_answer;
        bool yes;
        const char* prompt_end;
    };
    const Case cases[] = {
        {"y\n", Answer::no, true, " [y/N] "},
        {"Yes\n", Answer::no, true, " [y/N] "},
        {" y \n", Answer::no, true, " [y/N] "},
        {"\n", Answer::no, false, " [y/N] "},
        {"n\n", Answer::yes, false, " [Y/n] "},
        {"sure\n", Answer::yes, false, " [Y/n] "},
        {"\n", Answer::yes, true, " [Y/n] "},
        {"", Answer::no, false, " [y/N] \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.typed << '"');
        std::istringstream typed(c.typed);
        ConsoleNotices notices(Questions::asked, typed);
        bool yes = false;
        std::string printed;
        {
            const CapturedErrors errors;
            yes = notices.ask_yes_no("Firmware Upgrade", "Upgrade the KLD-540C?", c.default_answer);
            printed = errors.text();
        }
        EXPECT_EQ(yes, c.yes);
        EXPECT_EQ(printed, std::string("Firmware Upgrade: Upgrade the KLD-540C?") + c.prompt_end);
    }
}

TEST(ConsoleNotices, AQuestionAnsweredYesIsPrintedWithItsAnswerAndReadsNothing)
{
    std::istringstream typed("n\n");
    ConsoleNotices notices(Questions::answered_yes, typed);
    const CapturedErrors errors;
    EXPECT_TRUE(notices.ask_yes_no("Firmware Upgrade", "Upgrade the KLD-540C?", Answer::no));
    EXPECT_EQ(errors.text(), "Firmware Upgrade: Upgrade the KLD-540C? yes\n");
    EXPECT_EQ(typed.tellg(), 0);
}
}

namespace {
// A box's own line ends stay line ends, for a terminal to show; its further lines are indented so
// a script still tells them from the next box. Other control characters are escaped.
TEST(ConsoleNotices, ABoxKeepsItsLineEndsIndentedAndEscapesOtherControlCharacters)
{
    ConsoleNotices notices;
    const CapturedErrors errors;
    notices.show_box(BoxKind::warning, "Firmware Upgrade Failed",
        "The firmware image KLD540C_3.16.bin does not exist.\nNothing was sent to the meter: run meterctl upgrade "
        "again.\tNow.");
    EXPECT_EQ(errors.text(),
        "Firmware Upgrade Failed: The firmware image KLD540C_3.16.bin does not exist.\n"
        "  Nothing was sent to the meter: run meterctl upgrade again.\\tNow.\n");
}
}
