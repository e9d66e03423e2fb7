// The three forms the window is built in, from what the link's first tick found.

#include "tests/window/window_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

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

bool enabled(const QObject* control)
{
    if (auto* action = qobject_cast<const QAction*>(control))
        return action->isEnabled();
    return static_cast<const QWidget*>(control)->isEnabled();
}

TEST(EnableForms, ControlsFollowTheMeterTheFirstTickFound)
{
    for (const Form& form : FORMS) {
        SCOPED_TRACE(form.name);
        WindowFixture f(form.meter == MeterAtStart::kld_563c ? MeterModel::kld_563c : MeterModel::kld_540c);
        if (form.meter == MeterAtStart::none)
            f.ports.unplug();
        guiMain& w = f.start_program();

        const std::vector<const QObject*> rule_1_only{w.radioHorizontal, w.radioVertical, w.buttonCopy,
            w.checkboxTimestamp, w.checkboxEp, w.checkboxVoltages, w.clearButton, w.labelStatus, w.label_connection,
            w.labelFileName, w.labelDescription};
        const std::vector<const QObject*> both_rules{w.chkAuto, w.buttonAcquire, w.readClockEntry, w.setClockEntry};
        const std::vector<const QObject*> always{w.exitEntry, w.firmwareUpgradeEntry, w.aboutEntry, w.contentsEntry,
            w.datatree, w.yscroll, w.labelMeas, w.labelLogo};
        for (const QObject* control : rule_1_only)
            EXPECT_EQ(enabled(control), form.meter_may_be_served) << control->metaObject()->className();
        for (const QObject* control : both_rules)
            EXPECT_EQ(enabled(control), form.meter_may_be_served && form.fully_supported_meter)
                << control->metaObject()->className();
        for (const QObject* control : always)
            EXPECT_TRUE(enabled(control)) << control->metaObject()->className();
        EXPECT_EQ(w.enterDescription != nullptr, form.meter_may_be_served);
        // The intake ran once at construction and keeps writing the status, greyed or not.
        EXPECT_EQ(w.label_connection->text().toStdString(), form.status);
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

    EXPECT_EQ(w.label_connection->text().toStdString(), "Connected KLD-540C 3.15");
    EXPECT_FALSE(w.buttonAcquire->isEnabled());
    EXPECT_FALSE(w.readClockEntry->isEnabled());
    EXPECT_FALSE(w.clearButton->isEnabled());
    EXPECT_EQ(w.enterDescription, nullptr);
}

}
