#include "window/gui_main.h"

#include "window/column_visibility.h"
#include "window/grid_placement.h"
#include "window/intake.h"
#include "window/review_windows.h"
#include "window/text_line_height.h"
#include "window/upgrade_follower.h"
#include "export/spreadsheet.h"
#include "resources/artwork.h"
#include "resources/icon_file.h"
#include "resources/logo_image.h"
#include "link/link_clock.h"
#include "link/link_state.h"
#include "link/notices.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>

namespace {

const QString TITLE = QStringLiteral("Tesmar Connect 2.0");
constexpr int WINDOW_WIDTH = 950;
constexpr int WINDOW_HEIGHT = 380;
const QColor BACKGROUND(0xd3, 0xd3, 0xd3);
const QString FONT_FAMILY = QStringLiteral("Helvetica");
constexpr int FONT_POINTS = 10;
constexpr int LOWER_FRAME_WIDTH = 500;
constexpr int LOWER_FRAME_HEIGHT = 90;
constexpr int TABLE_ROWS = 9;
constexpr int DISPLAYED_COLUMNS = 4;
constexpr int DESCRIPTION_CHARACTERS = 32;
// The status line's width holds this one; longer ones are cut short.
const QString WIDEST_USUAL_STATUS = QStringLiteral("Connected KLD-540C 3.15.10");
// The lines that say why something is paused.
constexpr int NOTE_LINE_POINTS = 9;
// Between the backup frame's title and the line that says how backups stand.
constexpr int BACKUP_STATE_GAP = 16;
// Room the line edit keeps between its frame and its text.
constexpr int ENTRY_TEXT_MARGIN = 2;
const QString DESCRIPTION_PROMPT = QStringLiteral("Enter optional header information here");

QFont window_font() { return QFont(FONT_FAMILY, FONT_POINTS); }

QFont smaller_font()
{
    QFont smaller = window_font();
    smaller.setPointSize(NOTE_LINE_POINTS);
    return smaller;
}

// Asks for the whole body, where a scroll area asks for a part of it, so the window opens at the
// body's size.
class BodyScrollArea final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override { return widget()->size(); }
};

// Left clicks into the description entry, each of which clears it.
class LeftClickFilter final : public QObject {
public:
    LeftClickFilter(QObject* parent, std::function<void()> on_click) : QObject(parent), on_click_(std::move(on_click))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            on_click_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> on_click_;
};

// The height the view's style gives a row of text, as its item delegate asks for it.
int table_row_height(const QTableView* table)
{
    QStyleOptionViewItem row;
    row.initFrom(table);
    row.font = table->font();
    row.fontMetrics = table->fontMetrics();
    row.features = QStyleOptionViewItem::HasDisplay;
    row.text = QStringLiteral("0");
    return table->style()->sizeFromContents(QStyle::CT_ItemViewItem, &row, QSize(), table).height();
}

QFrame* plain_frame(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    bare_grid(frame);
    return frame;
}

QGridLayout* grid_of(QWidget* frame) { return static_cast<QGridLayout*>(frame->layout()); }

// The description entry is not there in the disabled form.
void name_control(QObject* control, const char* name)
{
    if (control)
        control->setObjectName(QLatin1String(name));
}

}

guiMain::guiMain(QMainWindow* master_window, LinkState& link_state, WindowSeams seams)
    : master(master_window)
    , link_state_(link_state)
    , seams_(std::move(seams))
    , sheet_connection_(seams_.reach_spreadsheet ? seams_.reach_spreadsheet : obtain_spreadsheet)
{
    enable = link_state_.kld540c_mismatch.load() ? ControlState::disabled : ControlState::normal;
    write_program_icon();
    use_window_font();
    set_up_top_level_window();
    open_backup_file();
    build_menus();
    build_frames();
    build_left_frame();
    build_center_frame();
    build_right_frame();
    build_lower_frame();
    // The menu bar sits above the 950 by 380 body, as a menu does outside a window's client area;
    // the window may be made smaller, never larger.
    master->setMaximumSize(master->sizeHint());
    master->resize(master->sizeHint());
    set_tab_order();
    apply_meter_rule();
    name_controls();
    start_export_queue();
    intake_timer_.setSingleShot(true);
    connect(&intake_timer_, &QTimer::timeout, this, &guiMain::insert_data);
    insert_data();
    upgrade_ = std::make_unique<UpgradeFollower>(master, link_state_, *seams_.notices, *seams_.clock, progressDialog,
        [this](bool busy) { busy ? show_busy_cursor() : show_normal_cursor(); });
    update_display();
}

guiMain::~guiMain() = default;

void guiMain::firmware_upgrade() { upgrade_->start(); }

void guiMain::update_display() { upgrade_->check(); }

// Outcomes come from the queue's threads and are taken on the window's.
void guiMain::start_export_queue()
{
    exports_ = std::make_unique<ExportQueue>(
        seams_.run_export ? seams_.run_export : [this](const ExportJob& job) { run_transfer(sheet_connection_, job); },
        seams_.drop_export_connection ? seams_.drop_export_connection : drop_spreadsheet_connection,
        [this](const ExportOutcome& outcome) {
            QMetaObject::invokeMethod(
                this, [this, outcome] { take_export_outcome(outcome); }, Qt::QueuedConnection);
        },
        seams_.export_bound);
}

void guiMain::wait_for_exports()
{
    exports_->wait_until_idle();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

// Reading the nine images back from the file takes longer than building the rest of the window,
// and the window system takes an icon at any time: the window takes it on the first turn of the
// event loop, right after it is shown.
void guiMain::write_program_icon()
{
    iconfile.write_and_close(decode_image(icon::image_base64));
    QTimer::singleShot(0, master, [window = master, path = iconfile.path()] { window->setWindowIcon(QIcon(path)); });
}

// The top-level window already exists and keeps the font it was made with unless told.
void guiMain::use_window_font()
{
    QApplication::setFont(window_font());
    master->setFont(window_font());
}

void guiMain::set_up_top_level_window()
{
    body_ = new QWidget;
    body_->setFixedSize(WINDOW_WIDTH, WINDOW_HEIGHT);
    // A window cut to a screen too small for it (see fit_to_screen) scrolls its body.
    auto* scroller = new BodyScrollArea(master);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setWidget(body_);
    master->setCentralWidget(scroller);
    master->setWindowTitle(TITLE);
    QPalette palette = master->palette();
    palette.setColor(QPalette::Window, BACKGROUND);
    master->setPalette(palette);
    master->setAutoFillBackground(true);
}

void guiMain::open_backup_file()
{
    backup_ = std::make_unique<BackupFile>(seams_.backup_folder, seams_.clock->local_now().date());
    if (backup_->paused())
        seams_.notices->show_box(BoxKind::error, BACKUP_CREATE_FAILED,
            backup_->paused_reason() + QStringLiteral(".\n") + HELD_UNTIL_WRITABLE);
}

void guiMain::build_menus()
{
    QMenuBar* bar = master->menuBar();
    // Each menu has its Alt letter; the texts show as they stand.
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    reviews_ = std::make_unique<ReviewWindows>(
        master, main_window_review_seams(seams_, link_state_, [this] { return export_layout(); }), backup_->name());
    reviews_->add_file_entries(file);
    exitEntry = file->addAction(QStringLiteral("Exit"), this, &guiMain::close);
    reviews_->add_view_entries(bar->addMenu(QStringLiteral("&View")));
    QMenu* setup = bar->addMenu(QStringLiteral("&Setup"));
    readClockEntry = setup->addAction(QStringLiteral("Read KLD-540C Clock"), this, &guiMain::read_meter_clock);
    setClockEntry = setup->addAction(QStringLiteral("Set KLD-540C Clock"), this, &guiMain::set_meter_clock);
    readClockEntry->setEnabled(enabled_at_creation());
    setClockEntry->setEnabled(enabled_at_creation());
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    firmwareUpgradeEntry = help->addAction(QStringLiteral("Firmware Upgrade"), this, &guiMain::firmware_upgrade);
    aboutEntry = help->addAction(QStringLiteral("About"), this, &guiMain::about_window);
    contentsEntry = help->addAction(QStringLiteral("Contents"), this, &guiMain::contents_window);
}

void guiMain::build_frames()
{
    QWidget* body = body_;
    QGridLayout* grid = bare_grid(body);
    using namespace sticky;
    FrameLeft = plain_frame(body);
    place(grid, FrameLeft, {0, 0, 5, 1}, N | S | E | W);
    FrameCenter = plain_frame(body);
    place(grid, FrameCenter, {0, 1, 3, 1}, N | S | E | W);
    FrameLower = new QGroupBox(QStringLiteral(" Backup File"), body);
    FrameLower->setFixedSize(LOWER_FRAME_WIDTH, LOWER_FRAME_HEIGHT);
    place(grid, FrameLower, {3, 1, 2, 1}, NONE, Padding::both(10, 10));
    FrameRight = plain_frame(body);
    place(grid, FrameRight, {0, 2, 4, 1}, N | S | E | W);
    // Space the frames do not ask for stays at the right and bottom.
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(5, 1);
}

void guiMain::build_left_frame()
{
    using namespace sticky;
    QGridLayout* grid = grid_of(FrameLeft);
    labelLogo = new QLabel(FrameLeft);
    labelLogo->setPixmap(QPixmap::fromImage(make_logo_image()));
    place(grid, labelLogo, {0, 0}, NONE, Padding::both(30, 25));

    chkAuto = new QCheckBox(QStringLiteral("Auto Connect"), FrameLeft);
    connect(chkAuto, &QCheckBox::clicked, this, [this](bool ticked) {
        autoconnect = ticked ? 1 : 0;
        click_auto_connect();
    });
    place(grid, chkAuto, {1, 0}, E | W, {20, 20, 10, 5});

    buttonAcquire = new QPushButton(QStringLiteral("Acquire All Data"), FrameLeft);
    connect(buttonAcquire, &QPushButton::clicked, this, &guiMain::click_acquire_data);
    place(grid, buttonAcquire, {2, 0}, E | W, Padding::both(25, 0));

    radioHorizontal = new QRadioButton(QStringLiteral("Horizontal Fill"), FrameLeft);
    connect(radioHorizontal, &QRadioButton::clicked, this, [this] { fillVar = FILL_HORIZONTAL; });
    place(grid, radioHorizontal, {3, 0}, W, {20, 20, 120, 0});

    radioVertical = new QRadioButton(QStringLiteral("Vertical Fill"), FrameLeft);
    radioVertical->setChecked(true);
    connect(radioVertical, &QRadioButton::clicked, this, [this] { fillVar = FILL_VERTICAL; });
    place(grid, radioVertical, {4, 0}, W, Padding::both(20, 0));

    buttonCopy = new QPushButton(QStringLiteral("Copy to Excel"), FrameLeft);
    connect(buttonCopy, &QPushButton::clicked, this, &guiMain::clickCopy);
    place(grid, buttonCopy, {5, 0}, E | W, Padding::both(25, 5));
    hold_to_twin_line_height({chkAuto, buttonAcquire, radioHorizontal, radioVertical, buttonCopy});

    for (QWidget* control :
        {static_cast<QWidget*>(chkAuto), static_cast<QWidget*>(buttonAcquire), static_cast<QWidget*>(radioHorizontal),
            static_cast<QWidget*>(radioVertical), static_cast<QWidget*>(buttonCopy)})
        control->setEnabled(enabled_at_creation());
}

void guiMain::build_center_frame()
{
    using namespace sticky;
    QGridLayout* grid = grid_of(FrameCenter);
    labelMeas = new QLabel(measurement_count_text(datapoints), FrameCenter);
    labelMeas->setAlignment(Qt::AlignCenter);
    place(grid, labelMeas, {1, 0}, N | S | E | W, {0, 0, 10, 0});

    datatreeRows = new MeasurementTableModel(this);
    datatree = new QTableView(FrameCenter);
    datatree->setModel(datatreeRows);
    datatree->verticalHeader()->hide();
    datatree->setShowGrid(false);
    datatree->setWordWrap(false);
    datatree->setSelectionBehavior(QAbstractItemView::SelectRows);
    datatree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    datatree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    datatree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    style_table();
    updateDataTree();
    place(grid, datatree, {2, 0}, W, Padding::both(20, 10));

    // The table's own scrollbar is replaced by one standing at the right-hand end of four columns.
    yscroll = new QScrollBar(Qt::Vertical, FrameCenter);
    QScrollBar* inner = datatree->verticalScrollBar();
    connect(inner, &QScrollBar::rangeChanged, yscroll, &QScrollBar::setRange);
    connect(inner, &QScrollBar::valueChanged, yscroll, &QScrollBar::setValue);
    connect(yscroll, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    yscroll->setRange(inner->minimum(), inner->maximum());
    place(grid, yscroll, {2, 0}, W | N | S, {dataTreeScrollbarPos, 0, 11, 11});
}

void guiMain::style_table()
{
    QHeaderView* header = datatree->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    // Selected rows cover every column; the headings would turn bold with them.
    header->setHighlightSections(false);
    for (int column = 0; column < MeasurementTableModel::COLUMN_COUNT; ++column)
        header->resizeSection(column, dataTreeColWidth);
    header->setFont(window_font());

    const int surplus = line_height_surplus(datatree->font());
    const int row_height = table_row_height(datatree) - surplus;
    const int heading_height = header->sizeHint().height() - surplus;
    header->setFixedHeight(heading_height);
    QHeaderView* rows = datatree->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(row_height);
    rows->setDefaultSectionSize(row_height);
    const int frame = 2 * datatree->frameWidth();
    datatree->setFixedSize(
        DISPLAYED_COLUMNS * dataTreeColWidth + frame, heading_height + TABLE_ROWS * row_height + frame);
}

void guiMain::build_right_frame()
{
    using namespace sticky;
    QGridLayout* grid = grid_of(FrameRight);
    auto column_switch = [this](const QString& text, QString& value) {
        auto* box = new QCheckBox(text, FrameRight);
        box->setChecked(true);
        connect(box, &QCheckBox::clicked, this, [this, &value](bool ticked) {
            value = ticked ? SWITCH_ON : SWITCH_OFF;
            updateDataTree();
        });
        return box;
    };
    checkboxTimestamp = column_switch(QStringLiteral("Date and Time"), checkboxTimestampVal);
    place(grid, checkboxTimestamp, {0, 0}, W, {0, 0, 80, 0});
    checkboxEp = column_switch(QStringLiteral("Electrification Period"), checkboxEpVal);
    place(grid, checkboxEp, {1, 0}, W);
    checkboxVoltages = column_switch(QStringLiteral("Test Voltage"), checkboxVoltagesVal);
    place(grid, checkboxVoltages, {2, 0}, W);

    clearButton = new QPushButton(QStringLiteral("Clear List"), FrameRight);
    connect(clearButton, &QPushButton::clicked, this, &guiMain::clear_tree);
    place(grid, clearButton, {3, 0}, N | E | W, Padding::both(5, 10));

    labelStatus = new QLabel(QStringLiteral("Communication Status:"), FrameRight);
    place(grid, labelStatus, {4, 0}, N | W, {0, 0, 80, 0});
    label_connection = new QLabel(QStringLiteral("Not Connected"), FrameRight);
    // What the meter, the files and the spreadsheet say shows as it is, never as markup.
    label_connection->setTextFormat(Qt::PlainText);
    // A long status (other devices left alone, a meter in its bootloader) is cut short at the
    // frame's width rather than widening the frame over the table: the window has no room for it.
    // The frame keeps one width whatever the status says, wide enough for a connected meter's.
    label_connection->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label_connection->setMinimumWidth(label_connection->fontMetrics().horizontalAdvance(WIDEST_USUAL_STATUS));
    place(grid, label_connection, {5, 0}, N | E | W);
    hold_to_twin_line_height(
        {checkboxTimestamp, checkboxEp, checkboxVoltages, clearButton, labelStatus, label_connection});
    // Outside the frame's grid, which has no row to spare in the window's fixed height: it is
    // placed under the status when shown.
    labelStreamedExport = new QLabel(body_);
    labelStreamedExport->setTextFormat(Qt::PlainText);
    labelStreamedExport->setWordWrap(true);
    labelStreamedExport->setFixedWidth(LOWER_FRAME_WIDTH);
    labelStreamedExport->setStyleSheet(PAUSED_LINE_STYLE);
    labelStreamedExport->setFont(smaller_font());
    labelStreamedExport->hide();

    for (QWidget* control : {static_cast<QWidget*>(checkboxTimestamp), static_cast<QWidget*>(checkboxEp),
             static_cast<QWidget*>(checkboxVoltages), static_cast<QWidget*>(clearButton),
             static_cast<QWidget*>(labelStatus), static_cast<QWidget*>(label_connection)})
        control->setEnabled(enabled_at_creation());
}

// The frame keeps its size whatever its contents ask for: they get their own size and the frame
// cuts off what does not fit, so a long file name shows as far as the frame's edge.
void guiMain::build_lower_frame()
{
    using namespace sticky;
    auto* contents = new QWidget(FrameLower);
    QGridLayout* grid = bare_grid(contents);
    labelFileName = new QLabel(backup_->name(), contents);
    labelFileName->setTextFormat(Qt::PlainText);
    labelFileName->setEnabled(enabled_at_creation());
    place(grid, labelFileName, {1, 0}, S | W | N, {10, 240, 5, 0});
    labelDescription = new QLabel(QStringLiteral("Measurement Description:"), contents);
    labelDescription->setEnabled(enabled_at_creation());
    place(grid, labelDescription, {2, 0}, S | N | W, Padding::both(10, 0));
    if (enabled_at_creation())
        build_description_entry(contents, grid);
    contents->adjustSize();
    contents->move(FrameLower->contentsRect().topLeft());
    // On the title's line, which has room to its right.
    labelBackupState = new QLabel(FrameLower);
    labelBackupState->setTextFormat(Qt::PlainText);
    labelBackupState->setFont(smaller_font());
    labelBackupState->move(FrameLower->fontMetrics().horizontalAdvance(FrameLower->title()) + BACKUP_STATE_GAP, 0);
    labelBackupState->setFixedWidth(FrameLower->width() - labelBackupState->x());
    write_backup_state();
}

void guiMain::build_description_entry(QWidget* contents, QGridLayout* grid)
{
    using namespace sticky;
    // The prompt is the entry's placeholder: shown, in italics, whenever the entry is empty.
    enterDescription = new QLineEdit(contents);
    enterDescription->setPlaceholderText(DESCRIPTION_PROMPT);
    const auto italic_while_empty = [entry = enterDescription](const QString& text) {
        QFont font = entry->font();
        font.setItalic(text.isEmpty());
        entry->setFont(font);
    };
    italic_while_empty({});
    connect(enterDescription, &QLineEdit::textChanged, enterDescription, italic_while_empty);
    const int frame = enterDescription->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    enterDescription->setFixedWidth(
        enterDescription->fontMetrics().horizontalAdvance(QString(DESCRIPTION_CHARACTERS, QLatin1Char('0')))
        + 2 * (frame + ENTRY_TEXT_MARGIN));
    hold_to_twin_line_height({enterDescription});
    enterDescription->installEventFilter(new LeftClickFilter(enterDescription, [this] { clear_search(); }));
    place(grid, enterDescription, {2, 0}, S | N | W, {180, 0, 10, 10});
}

// The keyboard goes down each column of the window, left to right.
void guiMain::set_tab_order()
{
    std::vector<QWidget*> chain{chkAuto, buttonAcquire, radioHorizontal, radioVertical, buttonCopy, datatree};
    if (enterDescription)
        chain.push_back(enterDescription);
    chain.insert(chain.end(), {checkboxTimestamp, checkboxEp, checkboxVoltages, clearButton});
    for (std::size_t k = 1; k < chain.size(); ++k)
        QWidget::setTabOrder(chain[k - 1], chain[k]);
}

// A meter that only takes firmware upgrades gets no download, streaming or clock controls.
void guiMain::apply_meter_rule()
{
    if (link_state_.kld540c_connected.load())
        return;
    readClockEntry->setEnabled(false);
    setClockEntry->setEnabled(false);
    buttonAcquire->setEnabled(false);
    chkAuto->setEnabled(false);
}

// The object name is the member's own, so tests and the screenshot program find a control in the
// window by the name the code gives it.
void guiMain::name_controls()
{
#define NAME_AS_MEMBER(member) name_control(member, #member)
    NAME_AS_MEMBER(FrameLeft);
    NAME_AS_MEMBER(FrameCenter);
    NAME_AS_MEMBER(FrameLower);
    NAME_AS_MEMBER(FrameRight);
    NAME_AS_MEMBER(labelLogo);
    NAME_AS_MEMBER(chkAuto);
    NAME_AS_MEMBER(buttonAcquire);
    NAME_AS_MEMBER(radioHorizontal);
    NAME_AS_MEMBER(radioVertical);
    NAME_AS_MEMBER(buttonCopy);
    NAME_AS_MEMBER(labelMeas);
    NAME_AS_MEMBER(datatree);
    NAME_AS_MEMBER(datatreeRows);
    NAME_AS_MEMBER(yscroll);
    NAME_AS_MEMBER(checkboxTimestamp);
    NAME_AS_MEMBER(checkboxEp);
    NAME_AS_MEMBER(checkboxVoltages);
    NAME_AS_MEMBER(clearButton);
    NAME_AS_MEMBER(labelStatus);
    NAME_AS_MEMBER(label_connection);
    NAME_AS_MEMBER(labelStreamedExport);
    NAME_AS_MEMBER(labelBackupState);
    NAME_AS_MEMBER(labelFileName);
    NAME_AS_MEMBER(labelDescription);
    NAME_AS_MEMBER(enterDescription);
    NAME_AS_MEMBER(exitEntry);
    NAME_AS_MEMBER(readClockEntry);
    NAME_AS_MEMBER(setClockEntry);
    NAME_AS_MEMBER(firmwareUpgradeEntry);
    NAME_AS_MEMBER(aboutEntry);
    NAME_AS_MEMBER(contentsEntry);
#undef NAME_AS_MEMBER
}

void guiMain::show_busy_cursor()
{
    awaiting_answer_ = true;
    update_cursor();
}

void guiMain::show_normal_cursor()
{
    awaiting_answer_ = false;
    update_cursor();
}

void guiMain::update_cursor()
{
    if (awaiting_answer_ || catch_up_.copying())
        master->setCursor(Qt::WaitCursor);
    else
        master->unsetCursor();
}
