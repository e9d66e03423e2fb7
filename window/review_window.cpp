#include "window/review_window.h"

#include "window/background_work.h"
#include "window/gui_notices.h"
#include "window/limit_settings.h"
#include "window/limits_editor.h"
#include "window/save_dialog.h"
#include "window/statistics_table.h"
#include "window/trend_chart_view.h"
#include "review/chart_picture.h"
#include "review/object_summary.h"
#include "review/resistance_classes.h"
#include "review/test_report.h"
#include "review/trend_chart.h"
#include "review/workbook.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <numeric>
#include <utility>
#include <vector>

namespace {

const QString TITLE = QStringLiteral("Review");
const QString SESSION_TITLE = QStringLiteral("Plot of this session");
// A title names this many of what the window shows, and counts the rest.
constexpr qsizetype TITLE_NAMES = 2;
const QString READING_TITLE = QStringLiteral("Open Backup");
const QString BACKUP_FILTER = QStringLiteral("Backup files (*.csv)");
const QString PICTURE_TITLE = QStringLiteral("Save Picture");
const QString PNG_FILTER = QStringLiteral("PNG image (*.png)");
const QString SVG_FILTER = QStringLiteral("SVG image (*.svg)");
const QString FIRST_PICTURE_NAME = QStringLiteral("Resistance over time.png");
const QString REPORT_TITLE = QStringLiteral("Save Report");
const QString PDF_FILTER = QStringLiteral("PDF document (*.pdf)");
// Where the report says limits typed in come from.
const QString LIMITS_SOURCE = QStringLiteral("set in the review window");
const QString REPORT_UNDER_WAY = QStringLiteral("A report is still being written. Save this one when it is done.");
const QString WORKBOOK_TITLE = QStringLiteral("Save Workbook");
const QString XLSX_FILTER = QStringLiteral("Excel workbook (*.xlsx)");
const QString FIRST_WORKBOOK_NAME = QStringLiteral("Resistance measurements.xlsx");
const QString WORKBOOK_UNDER_WAY = QStringLiteral("A workbook is still being written. Save this one when it is done.");
const QString PROGRAM = QStringLiteral("Tesmar Connect " TESMAR_VERSION);
// How long the status bar says where a file went.
constexpr int SAVED_MESSAGE_MS = 10'000;
constexpr QSize FIRST_SIZE(1000, 720);
// The plot takes the larger part of the window's height.
constexpr int PLOT_STRETCH = 3;
constexpr int TABLE_STRETCH = 2;
// Room beside a cell's text, and the widest value a date-and-time column holds.
constexpr int CELL_MARGIN = 24;
constexpr int ROW_MARGIN = 6;
const QString WIDEST_DATE_TIME = QStringLiteral("0000-00-00 00:00:00");
// The measurements' table and the statistics share the width.
constexpr int ROWS_STRETCH = 1;
constexpr int VERDICTS_STRETCH = 1;

// The lines the plot draws for a setting: its limits, or the bounds between the classes.
std::vector<LimitLine> limit_lines(const LimitSetting& setting)
{
    std::vector<LimitLine> lines;
    if (setting.kind == LimitSetting::Kind::esd_classes) {
        const ClassPreset& esd = esd_material_classes();
        for (std::size_t i = 0; i + 1 < esd.classes.size(); ++i)
            lines.push_back({esd.classes[i].below,
                QStringLiteral("%1 | %2 at %3 \u03A9")
                    .arg(QLatin1String(esd.classes[i].name), QLatin1String(esd.classes[i + 1].name),
                        ohms_text(esd.classes[i].below))});
        return lines;
    }
    if (setting.limits.lower)
        lines.push_back(
            {*setting.limits.lower, QStringLiteral("lower limit %1 \u03A9").arg(ohms_text(*setting.limits.lower))});
    if (setting.limits.upper)
        lines.push_back(
            {*setting.limits.upper, QStringLiteral("upper limit %1 \u03A9").arg(ohms_text(*setting.limits.upper))});
    return lines;
}

QStringList descriptions_of(const TestObjects& objects)
{
    QStringList descriptions;
    for (const TestObject& object : objects.objects)
        descriptions << object.description;
    return descriptions;
}

// A file that cannot be read is said as such; the other files are still read.
void read_each_file(const QStringList& paths, ReviewData& into, const StopReading& stop)
{
    for (const QString& path : paths) {
        if (into.stopped)
            break;
        try {
            read_backup_files({path}, into, &stop);
        } catch (const std::exception& error) {
            into.unreadable.push_back({QFileInfo(path).fileName(), QString::fromLocal8Bit(error.what())});
        }
    }
}

// As wide as its heading or its widest value, whichever is wider, measured rather than asked
// for: asking the view would read every row.
void fit_column(QTableView* table, int column, const QString& widest_value)
{
    QHeaderView* header = table->horizontalHeader();
    const QString heading = table->model()->headerData(column, Qt::Horizontal).toString();
    const int width = std::max(
        header->fontMetrics().horizontalAdvance(heading), table->fontMetrics().horizontalAdvance(widest_value));
    header->resizeSection(column, width + CELL_MARGIN);
}

std::int64_t lines_left_out(const ReviewData& data)
{
    return std::accumulate(data.skipped.begin(), data.skipped.end(), std::int64_t{0},
        [](std::int64_t sum, const SkippedLines& file) { return sum + file.count; });
}

// "1 line", "12 lines", in the locale's digits.
QString counted(qlonglong count, const char* one, const char* more)
{
    return QLocale().toString(count) + QLatin1Char(' ') + QString::fromLatin1(count == 1 ? one : more);
}

}

ReviewWindow::ReviewWindow(ReviewSeams seams, QWidget* parent)
    : QMainWindow(parent)
    , seams_(std::move(seams))
    , rows_(new ReviewTableModel(this))
    , chart_(new TrendChart)
    , chart_view_(new TrendChartView(chart_))
    , table_(new QTableView)
    , status_line_(new QLabel)
    , limit_settings_(std::make_unique<LimitSettings>(seams_.limit_settings_file))
    , statistics_(new StatisticsTable)
    , limits_editor_(new LimitsEditor(*limit_settings_))
{
    if (!seams_.notices) {
        own_notices_ = std::make_unique<GuiNotices>(this);
        seams_.notices = own_notices_.get();
    }
    setWindowTitle(TITLE);
    connect(
        new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &ReviewWindow::stop_readings);
    build_menus();
    build_body();
    resize(FIRST_SIZE);
    write_status_line();
    show_verdicts();
}

// A reader or a report's writer still running goes on alone: what it read goes nowhere, and the
// report is still written. Hidden while its members live: a window destroyed with a limit's field
// in focus takes what was typed there, as on closing, into settings that are still there.
ReviewWindow::~ReviewWindow() { hide(); }

void ReviewWindow::build_menus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* open = file->addAction(QStringLiteral("&Open Backup…"), this, &ReviewWindow::ask_for_files);
    open->setShortcut(QKeySequence::Open);
    file->addAction(QStringLiteral("Save &Picture…"), this, &ReviewWindow::ask_where_to_save_picture);
    file->addAction(QStringLiteral("Save &Report…"), this, &ReviewWindow::ask_where_to_save_report);
    file->addAction(QStringLiteral("Save &Workbook…"), this, &ReviewWindow::ask_where_to_save_workbook);
    file->addSeparator();
    QAction* close_entry = file->addAction(QStringLiteral("&Close"), this, &QWidget::close);
    close_entry->setShortcut(QKeySequence::Close);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    zoom_back_entry_ = view->addAction(QStringLiteral("Zoom &Back"), chart_view_, &TrendChartView::zoom_back);
    zoom_back_entry_->setShortcut(QKeySequence(Qt::Key_Backspace));
    reset_zoom_entry_ = view->addAction(QStringLiteral("&Reset Zoom"), chart_view_, &TrendChartView::reset_zoom);
    reset_zoom_entry_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(chart_view_, &TrendChartView::zoomChanged, this, &ReviewWindow::update_zoom_entries);
    update_zoom_entries();
}

void ReviewWindow::build_body()
{
    table_->setModel(rows_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setWordWrap(false);
    // Tab leaves the table for the controls beside it; the arrows go from cell to cell.
    table_->setTabKeyNavigation(false);
    table_->verticalHeader()->hide();
    // Rows of one height: the view then never measures a hundred thousand of them.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + ROW_MARGIN);
    fit_column(table_, ReviewTableModel::DateTime, WIDEST_DATE_TIME);
    fit_column(table_, ReviewTableModel::Resistance, QStringLiteral("0.00E+00"));
    fit_column(table_, ReviewTableModel::Period, QStringLiteral("0000"));
    fit_column(table_, ReviewTableModel::Voltage, QStringLiteral("0.0001"));
    fit_column(table_, ReviewTableModel::RecordedOn, WIDEST_DATE_TIME);
    table_->horizontalHeader()->setSectionResizeMode(ReviewTableModel::Description, QHeaderView::Stretch);
    connect(
        table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ReviewWindow::highlight_selected_rows);
    connect(chart_view_, &TrendChartView::measurementClicked, this, &ReviewWindow::select_measurement);
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &ReviewWindow::follow_current_row);
    connect(chart_view_, &TrendChartView::zoomChanged, this, &ReviewWindow::show_verdicts);

    auto* lower = new QSplitter(Qt::Horizontal);
    lower->addWidget(table_);
    lower->addWidget(build_verdicts_side());
    lower->setStretchFactor(0, ROWS_STRETCH);
    lower->setStretchFactor(1, VERDICTS_STRETCH);
    lower->setSizes({ROWS_STRETCH * FIRST_SIZE.width(), VERDICTS_STRETCH * FIRST_SIZE.width()});
    auto* body = new QSplitter(Qt::Vertical);
    body->addWidget(chart_view_);
    body->addWidget(lower);
    body->setStretchFactor(0, PLOT_STRETCH);
    body->setStretchFactor(1, TABLE_STRETCH);
    // The table asks for more room than the plot; the first sizes share the height as the
    // stretches do, and the splitter scales them to the window.
    body->setSizes({PLOT_STRETCH * FIRST_SIZE.height(), TABLE_STRETCH * FIRST_SIZE.height()});
    setCentralWidget(body);
    statusBar()->addWidget(status_line_, 1);
    // In the order they stand, once they are all in the window.
    const std::vector<QWidget*> in_order{chart_view_, table_, statistics_, limits_editor_->object_box(),
        limits_editor_->kind_box(), limits_editor_->lower_field(), limits_editor_->upper_field()};
    for (std::size_t i = 1; i < in_order.size(); ++i)
        QWidget::setTabOrder(in_order[i - 1], in_order[i]);
}

QWidget* ReviewWindow::build_verdicts_side()
{
    auto* side = new QWidget;
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(statistics_, 1);
    layout->addWidget(limits_editor_);
    connect(limits_editor_, &LimitsEditor::settingChanged, this, &ReviewWindow::show_verdicts);
    connect(limits_editor_->object_box(), &QComboBox::currentIndexChanged, this, &ReviewWindow::show_verdicts);
    return side;
}

void ReviewWindow::show_verdicts()
{
    const ReviewData& shown = rows_->shown_data();
    const TestObjects& objects = rows_->objects();
    const SettingOf setting_of = [this](const QString& description) { return limit_settings_->of(description); };
    limits_editor_->set_objects(descriptions_of(objects));
    std::vector<LimitLine> lines = limit_lines(limits_editor_->chosen_setting());
    std::vector<std::size_t> outside = outside_limits(shown, objects, setting_of);
    if (chart_->widens_axes(lines))
        chart_view_->keep_zoom_across([&] { chart_->show_limits(std::move(lines), std::move(outside)); });
    else
        chart_->show_limits(std::move(lines), std::move(outside));
    statistics_->show_lines(summary_lines(shown, objects, chart_->in_view(), setting_of));
    if (const std::optional<QString> chosen = limits_editor_->chosen())
        statistics_->selectRow(statistics_->row_of(*chosen));
}

void ReviewWindow::follow_current_row(const QModelIndex& current)
{
    if (!current.isValid())
        return;
    limits_editor_->choose(rows_->data(rows_->index(current.row(), ReviewTableModel::Description)).toString());
}

void ReviewWindow::ask_for_files()
{
    const QStringList paths
        = QFileDialog::getOpenFileNames(this, QStringLiteral("Open Backup"), seams_.backup_folder, BACKUP_FILTER);
    open_files(paths);
}

void ReviewWindow::ask_where_to_save_picture()
{
    const QString path
        = ask_where_to_save(this, PICTURE_TITLE, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
            FIRST_PICTURE_NAME, {{PNG_FILTER, QStringLiteral("png")}, {SVG_FILTER, QStringLiteral("svg")}});
    if (!path.isEmpty())
        save_picture(path);
}

// As large as the plot shows on the screen.
bool ReviewWindow::save_picture(const QString& path)
{
    const QString problem = save_chart_picture(*chart_, path, chart_view_->size());
    if (!problem.isEmpty()) {
        seams_.notices->show_box(BoxKind::error, PICTURE_TITLE, problem);
        return false;
    }
    say_saved(path);
    return true;
}

void ReviewWindow::ask_where_to_save_report()
{
    if (refused_while_writing(writing_report_, REPORT_TITLE, REPORT_UNDER_WAY))
        return;
    bool asked = false;
    const QString title = QInputDialog::getText(
        this, REPORT_TITLE, QStringLiteral("Title of the report:"), QLineEdit::Normal, default_report_title(), &asked);
    if (!asked)
        return;
    const QString path
        = ask_where_to_save(this, REPORT_TITLE, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
            (title.trimmed().isEmpty() ? default_report_title() : title.trimmed()) + REPORT_SUFFIX,
            {{PDF_FILTER, REPORT_SUFFIX.mid(1)}});
    if (!path.isEmpty())
        save_report(path, title);
}

// Only the plot is drawn on the window's thread, as a chart must be; the table's pages, the most of
// the time, are laid out and written on a thread of their own, from a copy of the measurements, as
// a session's review may grow meanwhile.
bool ReviewWindow::save_report(const QString& path, const QString& title)
{
    if (refused_while_writing(writing_report_, REPORT_TITLE, REPORT_UNDER_WAY))
        return false;
    // What was read, as meterctl's report takes the same files.
    auto data = std::make_shared<const ReviewData>(rows_->review_data());
    const ReportContents contents = report_contents(title);
    const QImage plot = draw_report_plot(*data, contents.locale);
    auto problem = std::make_shared<QString>();
    writing_report_ = true;
    update_cursor();
    run_in_background(
        this, [data, contents, plot, path, problem] { *problem = write_report_file(*data, contents, plot, path); },
        [this, path, problem] {
            writing_report_ = false;
            update_cursor();
            show_written(REPORT_TITLE, path, *problem);
            emit reportFinished(problem->isEmpty());
        });
    return true;
}

void ReviewWindow::ask_where_to_save_workbook()
{
    if (refused_while_writing(writing_workbook_, WORKBOOK_TITLE, WORKBOOK_UNDER_WAY))
        return;
    const QString path
        = ask_where_to_save(this, WORKBOOK_TITLE, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
            FIRST_WORKBOOK_NAME, {{XLSX_FILTER, WORKBOOK_SUFFIX.mid(1)}});
    if (!path.isEmpty())
        save_workbook(path);
}

// Written from a copy of what was read, as the report is, since a session's review may grow
// meanwhile.
bool ReviewWindow::save_workbook(const QString& path)
{
    if (refused_while_writing(writing_workbook_, WORKBOOK_TITLE, WORKBOOK_UNDER_WAY))
        return false;
    auto data = std::make_shared<const ReviewData>(rows_->review_data());
    // Read here, not where the workbook is written: the user's settings are this thread's.
    const ObjectSettings settings = limit_settings_->of_each(descriptions_of(rows_->objects()));
    auto problem = std::make_shared<QString>();
    writing_workbook_ = true;
    update_cursor();
    run_in_background(
        this,
        [data, settings, path, problem] {
            *problem = write_workbook(*data, test_objects(*data), settings, LIMITS_SOURCE, path);
        },
        [this, path, problem] {
            writing_workbook_ = false;
            update_cursor();
            show_written(WORKBOOK_TITLE, path, *problem);
            emit workbookFinished(problem->isEmpty());
        });
    return true;
}

bool ReviewWindow::refused_while_writing(bool writing, const QString& title, const QString& under_way)
{
    if (writing)
        seams_.notices->show_box(BoxKind::information, title, under_way);
    return writing;
}

void ReviewWindow::show_written(const QString& title, const QString& path, const QString& problem)
{
    if (!problem.isEmpty())
        seams_.notices->show_box(BoxKind::error, title, problem);
    else
        say_saved(path);
}

ReportContents ReviewWindow::report_contents(const QString& title) const
{
    ReportContents contents{title, PROGRAM, std::nullopt, std::nullopt, {}, QLocale()};
    if (seams_.meter) {
        const MeterIdentity meter = seams_.meter();
        if (!meter.model.isEmpty())
            contents.meter_model = meter.model;
        if (!meter.version.isEmpty())
            contents.meter_version = meter.version;
    }
    if (seams_.report_columns)
        contents.columns = seams_.report_columns();
    // As the statistics and the plot judge them; the settings are read here, not where the pages
    // are written.
    contents.settings = limit_settings_->of_each(descriptions_of(rows_->objects()));
    contents.limits_source = LIMITS_SOURCE;
    return contents;
}

void ReviewWindow::say_saved(const QString& path)
{
    statusBar()->showMessage(QStringLiteral("Saved ") + QDir::toNativeSeparators(path), SAVED_MESSAGE_MS);
}

void ReviewWindow::show_the_session()
{
    shows_session_ = true;
    write_title();
}

void ReviewWindow::write_title()
{
    QStringList shown = file_names_;
    if (shows_session_)
        shown.prepend(SESSION_TITLE);
    if (shown.isEmpty())
        setWindowTitle(TITLE);
    else if (shown.size() <= TITLE_NAMES)
        setWindowTitle(shown.join(QStringLiteral(", ")));
    else
        setWindowTitle(QStringLiteral("%1 and %2 more").arg(shown.front()).arg(shown.size() - 1));
}

void ReviewWindow::open_files(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    for (const QString& path : paths)
        file_names_ << QFileInfo(path).fileName();
    write_title();
    auto read = std::make_shared<ReviewData>();
    if (reads_under_way_++ == 0)
        stop_reading_ = std::make_shared<StopReading>(false);
    update_cursor();
    run_in_background(
        this, [paths, read, stop = stop_reading_] { read_each_file(paths, *read, *stop); },
        [this, read] {
            --reads_under_way_;
            update_cursor();
            show_read_files(std::move(*read));
        });
}

// A reading of files too large, or the wrong ones, need not be waited out.
void ReviewWindow::stop_readings()
{
    if (reads_under_way_ > 0)
        *stop_reading_ = true;
}

void ReviewWindow::show_read_files(ReviewData read)
{
    const QStringList report = reading_report(read);
    show_added_rows(rows_->add(std::move(read)));
    if (!report.isEmpty())
        seams_.notices->show_box(BoxKind::warning, READING_TITLE, report.join(QLatin1Char('\n')));
    emit filesShown();
}

void ReviewWindow::add_measurements(ReviewData more) { show_added_rows(rows_->add(std::move(more))); }

void ReviewWindow::clear()
{
    rows_->clear();
    show_added_rows(0);
}

// The first rows refit the plot; later ones grow it, as a session goes on.
void ReviewWindow::show_added_rows(std::size_t first)
{
    if (first == 0) {
        chart_->show_measurements(rows_->shown_data());
        chart_view_->forget_zooms();
    } else {
        chart_view_->keep_zoom_across([this, first] { chart_->append_measurements(rows_->shown_data(), first); });
    }
    write_status_line();
    show_verdicts();
}

void ReviewWindow::write_status_line()
{
    const ReviewData& data = rows_->review_data();
    QString line = counted(rows_->rowCount(), "measurement", "measurements");
    if (const std::int64_t doubles = rows_->doubles())
        line += QStringLiteral(", ") + counted(doubles, "double", "doubles") + QStringLiteral(" left out");
    if (const std::int64_t left_out = lines_left_out(data))
        line += QStringLiteral(", ") + counted(left_out, "line", "lines") + QStringLiteral(" left out");
    if (!data.unreadable.empty())
        line += QStringLiteral(", ") + counted(static_cast<qlonglong>(data.unreadable.size()), "file", "files")
            + QStringLiteral(" not read");
    status_line_->setText(line);
    status_line_->setToolTip(doubles_report(data, rows_->objects()).join(QLatin1Char('\n')));
}

void ReviewWindow::select_measurement(std::size_t measurement)
{
    const QModelIndex row = rows_->index(static_cast<int>(measurement), 0);
    table_->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table_->scrollTo(row, QAbstractItemView::PositionAtCenter);
}

void ReviewWindow::highlight_selected_rows()
{
    std::vector<std::size_t> selected;
    for (const QItemSelectionRange& range : table_->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            selected.push_back(static_cast<std::size_t>(row));
    chart_->highlight(selected);
}

void ReviewWindow::update_cursor()
{
    if (reads_under_way_ > 0 || writing_report_ || writing_workbook_)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void ReviewWindow::update_zoom_entries()
{
    zoom_back_entry_->setEnabled(chart_view_->zoomed());
    reset_zoom_entry_->setEnabled(chart_view_->zoomed());
}
