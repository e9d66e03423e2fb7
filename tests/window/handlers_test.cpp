// The window's controls: what each raises, the boxes of the Help menu, the description entry,
// and the texts and sizes the window is built with.

#include "tests/window/window_fixture.h"
#include "window/startup.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QWindow>
#include <QtTest/QTest>

namespace {

// Works the window's controls and checks both what they do and how the window is laid out. Each
// test makes a WindowFixture, calls start_program and then finds controls by object name. The
// Handlers tests click, type or trigger and then read the shared state, the window's getters or
// the boxes recorded by the notices. The Layout tests show the window before they measure or
// picture it, since a layout gives its widgets their final geometry only then. Tests that need
// table rows add measurements to the meter before start-up and fetch them with download.
TEST(Handlers, AcquireAndAutoConnectRaiseTheirRequests)
{
    WindowFixture f;
    guiMain& w = f.start_program();
    // Set beforehand so that the click can be seen to clear it: a new request starts without the
    // mark left by an earlier failure.
    f.state.kld540c_not_responding = true;
    f.control<QPushButton>("buttonAcquire")->click();
    EXPECT_TRUE(f.state.acquire_bulk_data_flag);
    EXPECT_FALSE(f.state.kld540c_not_responding);
    EXPECT_EQ(f.root.cursor().shape(), Qt::WaitCursor);

    QCheckBox* auto_connect = f.control<QCheckBox>("chkAuto");
    // One click ticks and the next unticks; the window's value and the request flag must move
    // together, 1 with true and 0 with false.
    auto_connect->click();
    EXPECT_EQ(w.autoconnect_value(), 1);
    EXPECT_TRUE(f.state.acquire_single_data_points_flag);
    auto_connect->click();
    EXPECT_EQ(w.autoconnect_value(), 0);
    EXPECT_FALSE(f.state.acquire_single_data_points_flag);

    // Vertical fill is the one checked at start, so horizontal is clicked first; a first click on
    // vertical would change nothing and prove nothing.
    f.control<QRadioButton>("radioHorizontal")->click();
    EXPECT_EQ(w.export_layout().fill, Fill::horizontal);
    f.control<QRadioButton>("radioVertical")->click();
    EXPECT_EQ(w.export_layout().fill, Fill::vertical);
    EXPECT_TRUE(f.notices.boxes().empty());
}

// The About box shows the version and release date the build gives the window.
TEST(Handlers, HelpBoxes)
{
    // The date is a string literal set by the build. Parsing it catches another order of its
    // parts: 09/14/2023 passes, 2023-09-14 does not.
    ASSERT_TRUE(QDate::fromString(TESMAR_RELEASE_DATE_US, "MM/dd/yyyy").isValid())
        << "the About box shows the release date as MM/DD/YYYY, not as " TESMAR_RELEASE_DATE_US;
    WindowFixture f;
    f.start_program();
    f.control<QAction>("aboutEntry")->trigger();
    f.control<QAction>("contentsEntry")->trigger();

    // Boxes are compared in the order they were raised, and the text exactly: the title "Contents
    // " ends in a space.
    EXPECT_EQ(f.notices.boxes(),
        (std::vector<RecordedBox>{
            {BoxKind::information, "About", "Version " TESMAR_VERSION "  " TESMAR_RELEASE_DATE_US},
            {BoxKind::information, "Contents ", "Please visit www.tesmar.example for more information."}}));
}

// The prompt is a placeholder, in italics whenever the entry is empty: emptied by hand, the entry
// shows it again (it once stayed blank).
TEST(Handlers, EveryClickIntoTheDescriptionErasesItAndAnEmptyOneShowsThePrompt)
{
    WindowFixture f;
    f.start_program();
    QLineEdit* entry = f.control<QLineEdit>("enterDescription");
    EXPECT_EQ(entry->text(), "");
    EXPECT_EQ(entry->placeholderText(), "Enter optional header information here");
    EXPECT_TRUE(entry->font().italic());
    EXPECT_TRUE(entry->isEnabled());

    // The second pass is the one that shows the erasing: its click finds "Bay 4" in the entry,
    // while the first finds it empty.
    for (const char* typed : {"Bay 4", "Bay 5"}) {
        QTest::mouseClick(entry, Qt::LeftButton);
        EXPECT_EQ(entry->text(), "");
        QTest::keyClicks(entry, typed);
        EXPECT_EQ(entry->text(), typed);
        EXPECT_FALSE(entry->font().italic());
    }
    // A right click, unlike a left one, must leave the text as it is.
    QTest::mouseClick(entry, Qt::RightButton);
    EXPECT_EQ(entry->text(), "Bay 5");
    // "Bay 5" has five characters and the cursor stands behind the last one typed, so five
    // backspaces empty the entry without a click that would erase it.
    for (int k = 0; k < 5; ++k)
        QTest::keyClick(entry, Qt::Key_Backspace);
    EXPECT_EQ(entry->text(), "");
    EXPECT_TRUE(entry->font().italic());
}

// Tab goes down each column, left to right, the description included from the start.
TEST(Handlers, TabFollowsTheLayout)
{
    WindowFixture f;
    f.start_program();
    f.root.show();
    f.root.activateWindow();
    // Until the window is active the application has no focus widget, and the calls below would
    // work on a null pointer.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.root));
    // Gives the walk a known start instead of wherever the window first puts the focus.
    f.control<QCheckBox>("chkAuto")->setFocus(Qt::OtherFocusReason);
    QStringList order{QApplication::focusWidget()->objectName()};
    // There are ten stops, so the tenth Tab must come back to chkAuto; a widget added to the chain
    // or dropped from it shifts the list.
    for (int k = 0; k < 10; ++k) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    // The fill's two buttons are one stop; the arrow keys move between them.
    EXPECT_EQ(order,
        (QStringList{"chkAuto", "buttonAcquire", "radioHorizontal", "buttonCopy", "datatree", "enterDescription",
            "checkboxTimestamp", "checkboxEp", "checkboxVoltages", "clearButton", "chkAuto"}));
}

// Clicks and keys go to the window as the window system delivers them, so the keyboard goes
// wherever the application's focus is.
TEST(Handlers, AClickIntoTheDescriptionGivesItTheKeyboard)
{
    WindowFixture f;
    guiMain& w = f.start_program();
    f.root.show();
    f.root.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.root));
    QWindow* window = f.root.windowHandle();
    // The event goes to the QWindow, not to the widget, so the widget's centre is converted to the
    // window's coordinates and Qt itself finds what lies under that point.
    auto click = [&](QWidget* widget) {
        QTest::mouseClick(window, Qt::LeftButton, {}, widget->mapTo(&f.root, widget->rect().center()));
    };
    QCheckBox* auto_connect = f.control<QCheckBox>("chkAuto");
    QLineEdit* entry = f.control<QLineEdit>("enterDescription");
    // Ticked and unticked: the keyboard is on "Auto Connect", as after an operator's two clicks.
    click(auto_connect);
    click(auto_connect);
    ASSERT_EQ(QApplication::focusWidget(), auto_connect);

    click(entry);
    EXPECT_EQ(QApplication::focusWidget(), entry);
    // The text holds three spaces, and a space toggles a check box that has the focus. Had the
    // keys still gone to "Auto Connect", three toggles would leave it ticked, and the checks below
    // would see it.
    const QString typed = "Transformer T3 winding A";
    for (const QChar character : typed)
        QTest::keyClick(window, character.toLatin1());

    EXPECT_EQ(entry->text(), typed);
    EXPECT_EQ(w.autoconnect_value(), 0);
    EXPECT_FALSE(auto_connect->isChecked());
    EXPECT_FALSE(f.state.acquire_single_data_points_flag);
    EXPECT_FALSE(f.state.acquire_bulk_data_flag);
}

TEST(Handlers, ClearListOnAnEmptyTableOnlyResetsTheCount)
{
    WindowFixture f;
    guiMain& w = f.start_program();
    QLabel* count = f.control<QLabel>("labelMeas");
    // A planted text shows that the click rewrites the count line even when there are no rows to
    // remove.
    count->setText("stale");
    f.control<QPushButton>("clearButton")->click();
    EXPECT_EQ(count->text(), "0 Measurements Received");
    EXPECT_EQ(w.datapoints_counted(), 0);
    EXPECT_TRUE(f.notices.boxes().empty());
}

// On a screen narrower than the window (1,280 pixels at 150 % scale is 853 wide), the window is cut
// to the screen and its body scrolls: "Clear List" and the switches had been out of reach.
TEST(Layout, OnAScreenTooSmallTheWindowFitsItAndEveryControlCanBeScrolledTo)
{
    WindowFixture f;
    f.start_program();
    const QSize room = f.root.screen()->availableGeometry().size();
    // On a wide screen the checks below would hold without any cutting or scrolling, so the test
    // stops here instead of passing for nothing.
    ASSERT_LT(room.width(), 950) << "the test's screen must be narrower than the window";
    fit_to_screen(&f.root);
    f.root.show();
    EXPECT_LE(f.root.width(), room.width());
    auto* scroller = qobject_cast<QScrollArea*>(f.root.centralWidget());
    ASSERT_NE(scroller, nullptr);
    for (const char* name : {"chkAuto", "buttonCopy", "enterDescription", "checkboxVoltages", "clearButton"}) {
        SCOPED_TRACE(name);
        QWidget* control = f.control<QWidget>(name);
        // Scrolls just far enough to bring the control into view. Its rectangle is then mapped to
        // the main window, whose coordinates the scroller's geometry uses too, so the two can be
        // compared. The whole control must lie inside, not just a part of it.
        scroller->ensureWidgetVisible(control);
        const QRect shown(control->mapTo(&f.root, QPoint(0, 0)), control->size());
        EXPECT_TRUE(scroller->geometry().contains(shown)) << "out of reach";
    }
}

TEST(Layout, TextsAndSizes)
{
    WindowFixture f;
    f.start_program();
    f.root.show();

    EXPECT_EQ(f.root.windowTitle(), "Tesmar Connect 2.0");
    const auto* scroller = qobject_cast<const QScrollArea*>(f.root.centralWidget());
    ASSERT_NE(scroller, nullptr);
    EXPECT_EQ(scroller->widget()->size(), QSize(950, 380));
    EXPECT_EQ(scroller->size(), QSize(950, 380)) << "no scroll bar where the screen has room";
    EXPECT_EQ(f.root.size(), f.root.maximumSize()) << "opens at its largest";
    // The icon comes from the icon file on the first turn of the event loop, with all its sizes.
    ASSERT_TRUE(QTest::qWaitFor([&f] { return !f.root.windowIcon().isNull(); }));
    EXPECT_EQ(f.root.windowIcon().availableSizes().size(), 9);
    EXPECT_EQ(f.control<QLabel>("labelLogo")->pixmap().size(), QSize(146, 20));
    const QGroupBox* lower_frame = f.control<QGroupBox>("FrameLower");
    EXPECT_EQ(lower_frame->title(), " Backup File");
    EXPECT_EQ(lower_frame->size(), QSize(500, 90));

    QStringList menus;
    // Each menu becomes one line of text, so a renamed, moved or added entry shows in a single
    // comparison. An entry without text, as a separator is, leaves nothing between two commas, as
    // in "&File".
    for (QAction* menu : f.root.menuBar()->actions()) {
        QStringList entries;
        for (QAction* entry : menu->menu()->actions())
            entries << entry->text();
        menus << menu->text() + ": " + entries.join(", ");
    }
    EXPECT_EQ(menus,
        (QStringList{"&File: &Open Backup…, , Exit", "&View: &Plot of this session",
            "&Setup: Read KLD-540C Clock, Set KLD-540C Clock", "&Help: Firmware Upgrade, About, Contents"}));

    QStringList controls;
    for (const char* name : {"chkAuto", "buttonAcquire", "radioHorizontal", "radioVertical", "buttonCopy",
             "checkboxTimestamp", "checkboxEp", "checkboxVoltages", "clearButton"}) {
        const QAbstractButton* button = f.control<QAbstractButton>(name);
        // A star marks a button that is checked at start, which puts the default switches into the
        // same comparison as the texts. Push buttons that cannot be checked get none.
        controls << button->text() + (button->isCheckable() && button->isChecked() ? "*" : "");
    }
    EXPECT_EQ(controls,
        (QStringList{"Auto Connect", "Acquire All Data", "Horizontal Fill", "Vertical Fill*", "Copy to Excel",
            "Date and Time*", "Electrification Period*", "Test Voltage*", "Clear List"}));
    EXPECT_EQ(f.control<QLabel>("labelStatus")->text(), "Communication Status:");
    EXPECT_EQ(f.control<QLabel>("labelDescription")->text(), "Measurement Description:");
    EXPECT_EQ(f.count_line(), "0 Measurements Received");

    QStringList headings;
    const MeasurementTableModel& rows = f.table_rows();
    // Runs over the columns the model reports, so one column too many or too few also fails the
    // comparison.
    for (int column = 0; column < rows.columnCount(); ++column)
        headings << rows.headerData(column, Qt::Horizontal).toString();
    // The sign in the second heading is the Greek capital omega, U+03A9; the separate ohm sign,
    // U+2126, looks the same but would not match. The spaces around the headings count too, and
    // the last three are nothing but spaces.
    EXPECT_EQ(headings,
        (QStringList{"Date and Time", QString("Resistance (") + QChar(0x03A9) + ")", " EP (Sec) ",
            " Test Voltage (V)  ", "          ", "          ", "          "}));
    const QFont font = f.control<QPushButton>("buttonAcquire")->font();
    // QFont::family() returns the name that was asked for, not the face the system found, so this
    // holds where Helvetica is replaced by a substitute.
    EXPECT_EQ(font.family(), "Helvetica");
    EXPECT_EQ(font.pointSize(), 10);
}

TEST(Layout, ScrollbarStandsAtItsOwnWidthAtTheTablesRightHandEnd)
{
    WindowFixture f;
    f.start_program();
    f.root.show();
    const QRect table = f.control<QTableView>("datatree")->geometry();
    const QScrollBar* scrollbar = f.control<QScrollBar>("yscroll");

    EXPECT_EQ(scrollbar->width(), scrollbar->sizeHint().width());
    // The constant counts from 20 pixels left of the table: with the table's left edge at 20, the
    // scroll bar stands at dataTreeScrollbarPos itself.
    EXPECT_EQ(scrollbar->geometry().left(), table.left() - 20 + guiMain::dataTreeScrollbarPos);
    EXPECT_LE(scrollbar->geometry().right(), table.right());
}

TEST(Layout, HeadingsDoNotChangeWhenARowIsSelected)
{
    WindowFixture f;
    f.meter.add_measurements({taken_at(1), taken_at(2)});
    f.start_program();
    f.root.show();
    f.download();
    QTableView* table = f.control<QTableView>("datatree");
    // Pictured after the download, so that the selection is the only thing to change between the
    // two pictures. A table view by default highlights the headings of selected cells, and a
    // selected row touches every column.
    const QImage unselected = table->horizontalHeader()->grab().toImage();
    table->selectRow(0);

    EXPECT_TRUE(table->horizontalHeader()->grab().toImage() == unselected);
}

TEST(Layout, ButtonsShowTheStylesOwnFace)
{
    WindowFixture f;
    f.start_program();
    f.root.show();
    for (const char* name : {"buttonAcquire", "buttonCopy", "clearButton"}) {
        SCOPED_TRACE(name);
        QPushButton* button = f.control<QPushButton>(name);
        // The style draws a button's outline from the window's colour: only the face may differ.
        QPalette window_colour = QApplication::palette();
        window_colour.setColor(QPalette::Window, f.root.palette().color(QPalette::Window));
        QPushButton plain(button->text());
        plain.setPalette(window_colour);
        // The face is drawn to fit the button, so both must be the same size before their pictures
        // can be compared pixel by pixel.
        plain.resize(button->size());
        // Both buttons go through the same conversion, which drops the alpha channel, so only the
        // colours are compared.
        const auto picture
            = [](QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); };
        EXPECT_TRUE(picture(button) == picture(&plain));
    }
}

// Whichever twin of Helvetica the system gives, rows and controls are as tall as with Liberation
// Sans, whose line is Arial's: the window is laid out for that line.
TEST(Layout, RowsAndControlsAreAsTallAsWithArialsLine)
{
    const QFont twin(QStringLiteral("Liberation Sans"), 10);
    // QFontInfo names the face really in use; if it differs from the name asked for, the system
    // has put in another font, whose heights would say nothing about Liberation Sans.
    if (QFontInfo(twin).family() != twin.family())
        GTEST_SKIP() << "Liberation Sans is not installed";
    WindowFixture f;
    f.meter.add_measurements({taken_at(1)});
    f.start_program();
    f.root.show();
    f.download();
    // Changes the font of the widget it is given, so it is handed the local copies made below and
    // not the window's own controls.
    auto with_twin = [&twin](QWidget* widget) {
        widget->setFont(twin);
        return widget->sizeHint().height();
    };
    const QPushButton* window_button = f.control<QPushButton>("buttonCopy");
    const QCheckBox* window_check = f.control<QCheckBox>("chkAuto");
    const QRadioButton* window_radio = f.control<QRadioButton>("radioVertical");
    const QTableView* window_table = f.control<QTableView>("datatree");
    // The copies carry the window's texts, so that the font is what differs when the heights are
    // compared.
    QPushButton button(window_button->text());
    QCheckBox check(window_check->text());
    QRadioButton radio(window_radio->text());
    QLineEdit entry;
    QTableView table;
    MeasurementTableModel rows;
    // One row is enough: the delegate needs a valid index to measure, and rows.index(0, 0) is
    // valid only once the model holds a row.
    rows.append_row({"2024-03-01 09:01:00", "1.00E+05", "15", "1"});
    table.setModel(&rows);
    table.setFont(twin);
    table.horizontalHeader()->setFont(twin);
    QStyleOptionViewItem row;
    row.initFrom(&table);
    row.font = twin;
    // The option keeps font and metrics in separate fields, and setting one does not update the
    // other, so both are set to the twin before the delegate measures the row.
    row.fontMetrics = QFontMetrics(twin);
    const int row_with_twin = table.itemDelegate()->sizeHint(row, rows.index(0, 0)).height();
    struct Case {
        const char* what;
        int height;
        int expected;
    };
    // The first number is the height the window really uses, the second the one the twin asks for.
    // They must be equal, not just close: a control one pixel taller fails under its own name.
    for (const Case& c : {Case{"button", window_button->height(), with_twin(&button)},
             Case{"check button", window_check->height(), with_twin(&check)},
             Case{"radio button", window_radio->height(), with_twin(&radio)},
             Case{"entry", f.control<QLineEdit>("enterDescription")->height(), with_twin(&entry)},
             Case{"row", window_table->rowHeight(0), row_with_twin},
             Case{"headings", window_table->horizontalHeader()->height(),
                 table.horizontalHeader()->sizeHint().height()}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.height, c.expected);
    }
}

}
