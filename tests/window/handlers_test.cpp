// The window's controls: what each raises, the boxes of the Help menu, the description entry,
// and the texts and sizes the window is built with.

#include "tests/window/window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

TEST(Handlers, AcquireAndAutoConnectRaiseTheirRequests)
{
    WindowFixture f;
    guiMain& w = f.start_program();
    f.state.kld540c_not_responding = true;
    w.buttonAcquire->click();
    EXPECT_TRUE(f.state.acquire_bulk_data_flag);
    EXPECT_FALSE(f.state.kld540c_not_responding);
    EXPECT_EQ(w.master->cursor().shape(), Qt::WaitCursor);

    w.chkAuto->click();
    EXPECT_EQ(w.autoconnect, 1);
    EXPECT_TRUE(f.state.acquire_single_data_points_flag);
    w.chkAuto->click();
    EXPECT_EQ(w.autoconnect, 0);
    EXPECT_FALSE(f.state.acquire_single_data_points_flag);

    w.radioHorizontal->click();
    EXPECT_EQ(w.fillVar, "Horiz");
    w.radioVertical->click();
    EXPECT_EQ(w.fillVar, "Vert");
    EXPECT_TRUE(f.notices.boxes().empty());
}

TEST(Handlers, HelpBoxes)
{
    WindowFixture f;
    guiMain& w = f.start_program();
    w.aboutEntry->trigger();
    w.contentsEntry->trigger();

    EXPECT_EQ(f.notices.boxes(),
        (std::vector<RecordedBox>{{BoxKind::information, "About", "Version 2.0.10  09/14/2023"},
            {BoxKind::information, "Contents ", "Please visit www.tesmar.example for more information."}}));
}

TEST(Handlers, EveryClickIntoTheDescriptionErasesIt)
{
    WindowFixture f;
    guiMain& w = f.start_program();
    QLineEdit* entry = w.enterDescription;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), "Enter optional header information here");
    EXPECT_TRUE(entry->font().italic());
    EXPECT_FALSE(entry->isEnabled());

    for (const char* typed : {"Bay 4", "Bay 5"}) {
        QTest::mouseClick(entry, Qt::LeftButton);
        EXPECT_EQ(entry->text(), "");
        EXPECT_TRUE(entry->isEnabled());
        EXPECT_FALSE(entry->font().italic());
        QTest::keyClicks(entry, typed);
        EXPECT_EQ(entry->text(), typed);
    }
    QTest::mouseClick(entry, Qt::RightButton);
    EXPECT_EQ(entry->text(), "Bay 5");
}

// Clicks and keys go to the window as the window system delivers them, so the keyboard goes
// wherever the application's focus is.
TEST(Handlers, TheClickThatEnablesTheDescriptionGivesItTheKeyboard)
{
    WindowFixture f;
    guiMain& w = f.start_program();
    w.master->show();
    w.master->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.master));
    QWindow* window = w.master->windowHandle();
    auto click = [&](QWidget* widget) {
        QTest::mouseClick(window, Qt::LeftButton, {}, widget->mapTo(w.master, widget->rect().center()));
    };
    // Ticked and unticked: the keyboard is on "Auto Connect", as after an operator's two clicks.
    click(w.chkAuto);
    click(w.chkAuto);
    ASSERT_EQ(QApplication::focusWidget(), w.chkAuto);

    click(w.enterDescription);
    EXPECT_EQ(QApplication::focusWidget(), w.enterDescription);
    const QString typed = "Transformer T3 winding A";
    for (const QChar character : typed)
        QTest::keyClick(window, character.toLatin1());

    EXPECT_EQ(w.enterDescription->text(), typed);
    EXPECT_EQ(w.autoconnect, 0);
    EXPECT_FALSE(w.chkAuto->isChecked());
    EXPECT_FALSE(f.state.acquire_single_data_points_flag);
    EXPECT_FALSE(f.state.acquire_bulk_data_flag);
}

TEST(Handlers, ClearListOnAnEmptyTableOnlyResetsTheCount)
{
    WindowFixture f;
    guiMain& w = f.start_program();
    w.labelMeas->setText("stale");
    w.clearButton->click();
    EXPECT_EQ(w.labelMeas->text(), "0 Measurements Received");
    EXPECT_EQ(w.datapoints, 0);
    EXPECT_TRUE(f.notices.boxes().empty());
}

TEST(Layout, TextsAndSizes)
{
    WindowFixture f;
    guiMain& w = f.start_program();
    w.master->show();

    EXPECT_EQ(w.master->windowTitle(), "Tesmar Connect 2.0");
    EXPECT_EQ(w.master->centralWidget()->size(), QSize(950, 380));
    EXPECT_EQ(w.master->minimumSize(), w.master->maximumSize());
    // The icon comes from the icon file on the first turn of the event loop, with all its sizes.
    ASSERT_TRUE(QTest::qWaitFor([&w] { return !w.master->windowIcon().isNull(); }));
    EXPECT_EQ(w.master->windowIcon().availableSizes().size(), 9);
    EXPECT_EQ(w.labelLogo->pixmap().size(), QSize(146, 20));
    EXPECT_EQ(w.FrameLower->title(), " Backup File");
    EXPECT_EQ(w.FrameLower->size(), QSize(500, 90));

    QStringList menus;
    for (QAction* menu : w.master->menuBar()->actions()) {
        QStringList entries;
        for (QAction* entry : menu->menu()->actions())
            entries << entry->text();
        menus << menu->text() + ": " + entries.join(", ");
    }
    EXPECT_EQ(menus,
        (QStringList{"File: &Open Backup…, , Exit", "&View: &Plot of this session",
            "Setup: Read KLD-540C Clock, Set KLD-540C Clock", "Help: Firmware Upgrade, About, Contents"}));

    QStringList controls;
    for (const QAbstractButton* button : {static_cast<QAbstractButton*>(w.chkAuto),
             static_cast<QAbstractButton*>(w.buttonAcquire), static_cast<QAbstractButton*>(w.radioHorizontal),
             static_cast<QAbstractButton*>(w.radioVertical), static_cast<QAbstractButton*>(w.buttonCopy),
             static_cast<QAbstractButton*>(w.checkboxTimestamp), static_cast<QAbstractButton*>(w.checkboxEp),
             static_cast<QAbstractButton*>(w.checkboxVoltages), static_cast<QAbstractButton*>(w.clearButton)})
        controls << button->text() + (button->isCheckable() && button->isChecked() ? "*" : "");
    EXPECT_EQ(controls,
        (QStringList{"Auto Connect", "Acquire All Data", "Horizontal Fill", "Vertical Fill*", "Copy to Excel",
            "Date and Time*", "Electrification Period*", "Test Voltage*", "Clear List"}));
    EXPECT_EQ(w.labelStatus->text(), "Communication Status:");
    EXPECT_EQ(w.labelDescription->text(), "Measurement Description:");
    EXPECT_EQ(w.labelMeas->text(), "0 Measurements Received");

    QStringList headings;
    for (int column = 0; column < w.datatreeRows->columnCount(); ++column)
        headings << w.datatreeRows->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(headings,
        (QStringList{"Date and Time", QString("Resistance (") + QChar(0x03A9) + ")", " EP (Sec) ",
            " Test Voltage (V)  ", "          ", "          ", "          "}));
    EXPECT_EQ(w.buttonAcquire->font().family(), "Helvetica");
    EXPECT_EQ(w.buttonAcquire->font().pointSize(), 10);
}

TEST(Layout, ScrollbarStandsAtItsOwnWidthAtTheTablesRightHandEnd)
{
    WindowFixture f;
    guiMain& w = f.start_program();
    w.master->show();
    const QRect table = w.datatree->geometry();
    const QRect scrollbar = w.yscroll->geometry();

    EXPECT_EQ(scrollbar.width(), w.yscroll->sizeHint().width());
    EXPECT_EQ(scrollbar.left(), table.left() - 20 + guiMain::dataTreeScrollbarPos);
    EXPECT_LE(scrollbar.right(), table.right());
}

TEST(Layout, HeadingsDoNotChangeWhenARowIsSelected)
{
    WindowFixture f;
    f.meter.add_measurements({taken_at(1), taken_at(2)});
    guiMain& w = f.start_program();
    w.master->show();
    f.download();
    const QImage unselected = w.datatree->horizontalHeader()->grab().toImage();
    w.datatree->selectRow(0);

    EXPECT_TRUE(w.datatree->horizontalHeader()->grab().toImage() == unselected);
}

TEST(Layout, ButtonsShowTheStylesOwnFace)
{
    WindowFixture f;
    guiMain& w = f.start_program();
    w.master->show();
    for (QPushButton* button : {w.buttonAcquire, w.buttonCopy, w.clearButton}) {
        SCOPED_TRACE(button->text().toStdString());
        // The style draws a button's outline from the window's colour: only the face may differ.
        QPalette window_colour = QApplication::palette();
        window_colour.setColor(QPalette::Window, w.master->palette().color(QPalette::Window));
        QPushButton plain(button->text());
        plain.setPalette(window_colour);
        plain.resize(button->size());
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
    if (QFontInfo(twin).family() != twin.family())
        GTEST_SKIP() << "Liberation Sans is not installed";
    WindowFixture f;
    f.meter.add_measurements({taken_at(1)});
    guiMain& w = f.start_program();
    w.master->show();
    f.download();
    auto with_twin = [&twin](QWidget* widget) {
        widget->setFont(twin);
        return widget->sizeHint().height();
    };
    QPushButton button(w.buttonCopy->text());
    QCheckBox check(w.chkAuto->text());
    QRadioButton radio(w.radioVertical->text());
    QLineEdit entry;
    QTableView table;
    MeasurementTableModel rows;
    rows.append_row({"2024-03-01 09:01:00", "1.00E+05", "15", "1"});
    table.setModel(&rows);
    table.setFont(twin);
    table.horizontalHeader()->setFont(twin);
    QStyleOptionViewItem row;
    row.initFrom(&table);
    row.font = twin;
    row.fontMetrics = QFontMetrics(twin);
    const int row_with_twin = table.itemDelegate()->sizeHint(row, rows.index(0, 0)).height();
    struct Case {
        const char* what;
        int height;
        int expected;
    };
    for (const Case& c : {Case{"button", w.buttonCopy->height(), with_twin(&button)},
             Case{"check button", w.chkAuto->height(), with_twin(&check)},
             Case{"radio button", w.radioVertical->height(), with_twin(&radio)},
             Case{"entry", w.enterDescription->height(), with_twin(&entry)},
             Case{"row", w.datatree->rowHeight(0), row_with_twin},
             Case{"headings", w.datatree->horizontalHeader()->height(),
                 table.horizontalHeader()->sizeHint().height()}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.height, c.expected);
    }
}

}
