#pragma once
// The "Review" window: measurements read back from backup files, or taken in during this session,
// as a plot over date and time and a table. It is a top-level window of its own and never touches
// the meter's link. Files are read on a worker thread; the window shows what they hold when the
// reading is done and says which lines were left out.

#include "window/review_table_model.h"
#include "review/test_report.h"
#include "link/link_state.h"
#include "link/notices.h"

#include <QMainWindow>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <memory>

class LimitSettings;
class LimitsEditor;
class QAction;
class QLabel;
class QTableView;
class StatisticsTable;
class TrendChart;
class TrendChartView;

struct ReviewSeams {
    // Null: the window shows its boxes over itself.
    Notices* notices = nullptr;
    // Where "Open Backup…" starts.
    QString backup_folder{};
    // The meter's model and version for the report, when known; empty when not set.
    std::function<MeterIdentity()> meter{};
    // The report's columns; every column when not set.
    std::function<ColumnLayout()> report_columns{};
    // An INI file that keeps the test objects' limits; empty for the user's own settings.
    QString limit_settings_file{};
};

class ReviewWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit ReviewWindow(ReviewSeams seams, QWidget* parent = nullptr);
    ~ReviewWindow() override;

    // Reads the files on a worker thread and adds what they hold; filesShown follows.
    void open_files(const QStringList& paths);
    // Shows more measurements at once, the plot following them.
    void add_measurements(ReviewData more);
    void clear();
    // The window shows what the intake takes in, and is titled so.
    void show_the_session();

    const ReviewTableModel& rows() const { return *rows_; }
    QTableView* table() const { return table_; }
    TrendChartView* chart_view() const { return chart_view_; }
    QLabel* status_line() const { return status_line_; }
    StatisticsTable* statistics() const { return statistics_; }
    LimitsEditor* limits_editor() const { return limits_editor_; }

    // File > Open Backup…: the operator's choice of files, from the backup folder.
    void ask_for_files();
    // File > Save Picture…: the plot as PNG or SVG, by the file's extension or the chosen filter.
    void ask_where_to_save_picture();
    // Saves the plot as it stands; false, after saying why, when it could not be saved.
    bool save_picture(const QString& path);
    // File > Save Report…: asks for the title, then where the PDF goes.
    void ask_where_to_save_report();
    // Starts the report of what the window shows: the plot is drawn here, the PDF written on a
    // worker thread while the window goes on; reportFinished follows. False, after saying so, while
    // another report is being written.
    bool save_report(const QString& path, const QString& title);
    // File > Save Workbook…: asks where the Excel workbook goes.
    void ask_where_to_save_workbook();
    // Starts the workbook of what the window shows, each test object judged by its own setting:
    // written on a worker thread while the window goes on; workbookFinished follows. False, after
    // saying so, while another workbook is being written.
    bool save_workbook(const QString& path);

signals:
    // The files of an open_files call are shown, with what was left out of them said.
    void filesShown();
    // A report that save_report started is written, or a box has said why not.
    void reportFinished(bool written);
    // A workbook that save_workbook started is written, or a box has said why not.
    void workbookFinished(bool written);

private:
    void build_menus();
    void build_body();
    QWidget* build_verdicts_side();
    // The statistics of what is in view, the limits' lines and the crosses over the points
    // outside them, after the rows, the zoom or a setting changed.
    void show_verdicts();
    // The limits' editor and the statistics take the object of the table's current row.
    void follow_current_row(const QModelIndex& current);
    void show_read_files(ReviewData read);
    void show_added_rows(std::size_t first);
    void write_status_line();
    void select_measurement(std::size_t measurement);
    void highlight_selected_rows();
    void update_cursor();
    void say_saved(const QString& path);
    // One report and one workbook at a time: another is refused with a word, not queued behind one
    // the operator cannot see.
    bool refused_while_writing(bool writing, const QString& title, const QString& under_way);
    // Says why a file was not written, or that it was.
    void show_written(const QString& title, const QString& path, const QString& problem);
    ReportContents report_contents(const QString& title) const;
    void update_zoom_entries();
    void stop_readings();
    // Titled by what it shows: "Plot of this session", "Backup 2026-12-18.csv", "Backup
    // 2026-12-01.csv and 4 more".
    void write_title();

    ReviewSeams seams_;
    std::unique_ptr<Notices> own_notices_;
    ReviewTableModel* rows_;
    TrendChart* chart_;
    TrendChartView* chart_view_;
    QTableView* table_;
    QLabel* status_line_;
    std::unique_ptr<LimitSettings> limit_settings_;
    StatisticsTable* statistics_;
    LimitsEditor* limits_editor_;
    bool shows_session_ = false;
    QStringList file_names_;
    QAction* zoom_back_entry_ = nullptr;
    QAction* reset_zoom_entry_ = nullptr;
    int reads_under_way_ = 0;
    // Raised by Esc for every reading under way; a reading started afterwards gets a new one.
    std::shared_ptr<StopReading> stop_reading_;
    bool writing_report_ = false;
    bool writing_workbook_ = false;
};
