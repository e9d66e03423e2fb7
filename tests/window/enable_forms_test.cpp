// The three forms the window is built in, from what the link's first tick found.

#include "tests/window/window_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Starts the window once per kind of meter and compares each named control's enabled state with
// two yes/no rules held in a table. WindowFixture supplies the meter and the ports, and
// start_program builds the window from what they offer, so the no-meter case must unplug the ports
// before that call. The second test plugs the meter in only after start-up and expects the status
// text to follow while the controls stay as they were built.
enum class MeterAtStart { none, kld_563c, kld_540c };

struct Form {
    const char* name;
    MeterAtStart meter;
    bool meter_may_be_served;    // enable rule 1
    bool fully_supported_meter;  // enable rule 2
    const char* status;
};

const Form FORMS[] = {
    {"no meter", MeterAtStart::none, false, false, "Not Connected  "},
    {"upgrade-only meter", MeterAtStart::kld_563c, true, false, "Connected KLD-563C 1.2.13"},
    {"KLD-540C", MeterAtStart::kld_540c, true, true, "Connected KLD-540C 3.15"},
};

// Actions are not widgets, so each kind needs its own call. Whatever is not an action is cast to
// QWidget unchecked: pass only actions and widgets.
bool enabled(const QObject* control)
{
    if (auto* action = qobject_cast<const QAction*>(control))
        return action->isEnabled();
    return static_cast<const QWidget*>(control)->isEnabled();
}

TEST(EnableForms, ControlsFollowTheMeterTheFirstTickFound)
{
    const char* const rule_1_only[]
        = {"radioHorizontal", "radioVertical", "buttonCopy", "checkboxTimestamp", "checkboxEp", "checkboxVoltages",
            "clearButton", "labelStatus", "label_connection", "labelFileName", "labelDescription"};
    const char* const both_rules[] = {"chkAuto", "buttonAcquire", "readClockEntry", "setClockEntry"};
    const char* const always[] = {"exitEntry", "firmwareUpgradeEntry", "aboutEntry", "contentsEntry", "datatree",
        "yscroll", "labelMeas", "labelLogo"};
    for (const Form& form : FORMS) {
        SCOPED_TRACE(form.name);
        // The fixture is given a meter in every case; the no-meter case gets a KLD-540C here and
        // loses it again by the unplugging below.
        WindowFixture f(form.meter == MeterAtStart::kld_563c ? MeterModel::kld_563c : MeterModel::kld_540c);
        if (form.meter == MeterAtStart::none)
            f.ports.unplug();
        f.start_program();

        for (const char* name : rule_1_only)
            EXPECT_EQ(enabled(f.control<QObject>(name)), form.meter_may_be_served) << name;
        for (const char* name : both_rules)
            EXPECT_EQ(enabled(f.control<QObject>(name)), form.meter_may_be_served && form.fully_supported_meter)
                << name;
        for (const char* name : always)
            EXPECT_TRUE(enabled(f.control<QObject>(name))) << name;
        // Without a meter to serve, the description entry is absent, not greyed, so its existence
        // is compared instead of its enabled state.
        EXPECT_EQ(f.root.findChild<QLineEdit*>("enterDescription") != nullptr, form.meter_may_be_served);
        // The intake ran once at construction and keeps writing the status, greyed or not.
        EXPECT_EQ(f.control<QLabel>("label_connection")->text().toStdString(), form.status);
    }
}

TEST(EnableForms, AMeterFoundAfterStartUpChangesNothing)
{
    WindowFixture f;
    f.ports.unplug();
    guiMain& w = f.start_program();
    f.ports.plug();
    f.tick();
    f.tick();
    w.insert_data();

    EXPECT_EQ(f.control<QLabel>("label_connection")->text().toStdString(), "Connected KLD-540C 3.15");
    EXPECT_FALSE(f.control<QPushButton>("buttonAcquire")->isEnabled());
    EXPECT_FALSE(f.control<QAction>("readClockEntry")->isEnabled());
    EXPECT_FALSE(f.control<QPushButton>("clearButton")->isEnabled());
    EXPECT_EQ(f.root.findChild<QLineEdit*>("enterDescription"), nullptr);
}

}
