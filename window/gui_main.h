#pragma once
// The main window `guiMain`: built once inside the top-level window, with its controls enabled
// from the link state the first tick left behind. Its handlers only raise request flags in the
// link state; the intake picks the answers up every 500 ms.

#include "window/box_queue.h"
#include "window/column_visibility.h"
#include "window/download_count.h"
#include "window/measurement_table_model.h"
#include "window/spreadsheet_catch_up.h"
#include "window/switch_values.h"
#include "window/upgrade_progress_dialog.h"
#include "export/export_queue.h"
#include "backup/backup_file.h"
#include "resources/icon_file.h"
#include "link/link_state.h"
#include "link/notices.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

// The lines that say why streaming to the spreadsheet or the backup is paused.
inline const QString PAUSED_LINE_STYLE = QStringLiteral("color: #a00000");

struct AddedMeasurement;
class LinkClock;
class ReviewWindows;
class UpgradeFollower;
class QAction;
class QCheckBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTableView;
class QWidget;

// What the window works through; the program passes the real ones, tests their own.
struct WindowSeams {
    WindowSeams(Notices* notices_, LinkClock* clock_, QString backup_folder_)
        : notices(notices_)
        , clock(clock_)
        , backup_folder(std::move(backup_folder_))
    {
    }

    Notices* notices;
    LinkClock* clock;
    QString backup_folder;
    // Performs one export on the export thread; empty for the program's own, into the running
    // spreadsheet program. A failure is thrown as std::exception.
    ExportQueue::Run run_export;
    // How the program's own export reaches the spreadsheet program; empty for the running one.
    SheetConnection::Obtain reach_spreadsheet;
    // Drops the connection to the spreadsheet program when an export is given up; empty for the
    // program's own.
    ExportQueue::Drop drop_export_connection;
    // How long the spreadsheet program may take over one export.
    std::chrono::milliseconds export_bound = ExportQueue::ANSWER_BOUND;
    // The review windows' boxes; none: each review window shows its own over itself.
    Notices* review_notices = nullptr;
    // Ends the program for File > Exit and the close button once the link has stopped and its last
    // batch is taken in; empty to end at once (on_closing).
    std::function<void()> end_in_order;
};

// The creation state of the controls that depend on a meter being there.
enum class ControlState { disabled, normal };

class guiMain final : public QObject {
    Q_OBJECT
public:
    // The link state outlives the window.
    guiMain(QMainWindow* master, LinkState& link_state, WindowSeams seams);
    ~guiMain() override;

    // ---- Handlers (main thread).
    void click_acquire_data();
    void click_auto_connect();
    void read_meter_clock();
    void set_meter_clock();
    void clear_tree();
    void contents_window();
    void about_window();
    void clear_search();
    void updateDataTree();
    // "Copy to Excel": the table's rows into the running spreadsheet at its active cell.
    void clickCopy();
    // Help > Firmware Upgrade: opens the progress dialog and raises the upgrade request.
    void firmware_upgrade();
    // File > Exit and the close button: hides the window and ends the program through
    // WindowSeams::end_in_order, or at once without it.
    void close();

    // ---- Intake, every 500 ms from the end of construction.
    void insert_data();
    // At the end of the operator's session, when the system ends the process right after: what the
    // link has published goes into the table and the backup file, and the boxes that would say
    // something about it are dropped, since nobody is there to answer them.
    void take_in_last_batch();

    // Waits until every export asked for has ended and its outcome is shown (tests, benchmarks).
    void wait_for_exports();

    // ---- Firmware progress check, every second from the end of construction until it has
    // handled a completed upgrade.
    void update_display();

    // The temporary ".ico" file, made at program load and removed only when the process ends.
    inline static IconFile& iconfile = program_icon_file();

    static constexpr int dataTreeColWidth = 130;
    static constexpr int dataTreeScrollbarPos = 525;

    // ---- What tests, benchmarks and the demo read. The controls themselves are found in the
    // window by their member's name (`findChild<QPushButton*>("buttonAcquire")`).
    QMainWindow* top_level_window() const { return master; }
    int datapoints_counted() const { return datapoints; }
    int autoconnect_value() const { return autoconnect; }
    // The switch values `fillVar`, `checkboxTimestampVal`, `checkboxEpVal`, `checkboxVoltagesVal`.
    ColumnLayout export_layout() const;
    const BackupFile& backup_file() const { return *backup_; }
    // The dialog of the current upgrade; none before the first request and after it has closed.
    progress* progress_dialog() const { return progressDialog; }
    // The windows of File > Open Backup… and View > Plot of this session.
    ReviewWindows& review_windows() { return *reviews_; }

private:
    QMainWindow* master;
    ControlState enable = ControlState::disabled;
    int datapoints = 0;
    int autoconnect = 0;
    // Switch values, read by the export when it runs.
    QString fillVar = FILL_VERTICAL;
    QString checkboxTimestampVal = SWITCH_ON;
    QString checkboxEpVal = SWITCH_ON;
    QString checkboxVoltagesVal = SWITCH_ON;

    // ---- Widgets, each with its member's name as its object name.
    QFrame* FrameLeft = nullptr;
    QFrame* FrameCenter = nullptr;
    QGroupBox* FrameLower = nullptr;
    QFrame* FrameRight = nullptr;
    QLabel* labelLogo = nullptr;
    QCheckBox* chkAuto = nullptr;
    QPushButton* buttonAcquire = nullptr;
    QRadioButton* radioHorizontal = nullptr;
    QRadioButton* radioVertical = nullptr;
    QPushButton* buttonCopy = nullptr;
    QLabel* labelMeas = nullptr;
    QTableView* datatree = nullptr;
    MeasurementTableModel* datatreeRows = nullptr;
    QScrollBar* yscroll = nullptr;
    QCheckBox* checkboxTimestamp = nullptr;
    QCheckBox* checkboxEp = nullptr;
    QCheckBox* checkboxVoltages = nullptr;
    QPushButton* clearButton = nullptr;
    QLabel* labelStatus = nullptr;
    QLabel* label_connection = nullptr;
    // Says why streamed measurements are not going to the spreadsheet; hidden while they are.
    QLabel* labelStreamedExport = nullptr;
    QLabel* labelFileName = nullptr;
    // Beside the backup frame's title: why backups are paused, or that they resumed.
    QLabel* labelBackupState = nullptr;
    QLabel* labelDescription = nullptr;
    QLineEdit* enterDescription = nullptr;  // only when `enable` is normal
    QAction* exitEntry = nullptr;
    QAction* readClockEntry = nullptr;
    QAction* setClockEntry = nullptr;
    QAction* firmwareUpgradeEntry = nullptr;
    QAction* aboutEntry = nullptr;
    QAction* contentsEntry = nullptr;

    QPointer<progress> progressDialog;

    void write_program_icon();
    void use_window_font();
    void set_up_top_level_window();
    void open_backup_file();
    void build_menus();
    void build_frames();
    void build_left_frame();
    void build_center_frame();
    void style_table();
    void build_right_frame();
    void build_lower_frame();
    void build_description_entry(QWidget* contents, QGridLayout* grid);
    void set_tab_order();
    void apply_meter_rule();
    void name_controls();
    void start_export_queue();

    // What the operator typed into the description entry; empty while it still shows its prompt.
    QString description_text() const;

    void show_busy_cursor();
    void show_normal_cursor();
    bool enabled_at_creation() const { return enable == ControlState::normal; }

    void write_status_line();
    void show_status(const QString& status);
    void write_count_line();
    void take_in_batch();
    void export_new_measurements(const std::vector<AddedMeasurement>& added);
    void report_clock_read();
    void report_clock_reset();
    void take_export_outcome(const ExportOutcome& outcome);
    int first_row_to_copy();
    void finish_copy(const QString& problem);
    void stream_rows_from(int first);
    void write_streamed_export_line();
    void take_backup_change(const BackupChange& change);
    void write_backup_state();
    void update_cursor();

    LinkState& link_state_;
    WindowSeams seams_;
    // The 950 by 380 pixels under the menu bar that hold every control.
    QWidget* body_ = nullptr;
    QTimer intake_timer_;
    // A request to the meter waits for its answer, or "Copy to Excel" for its export: either
    // keeps the busy pointer.
    bool awaiting_answer_ = false;

    // ---- Its parts, each with state of its own.
    std::unique_ptr<BackupFile> backup_;
    std::unique_ptr<UpgradeFollower> upgrade_;
    BoxQueue boxes_{*seams_.notices};
    DownloadCount download_count_;
    SpreadsheetCatchUp catch_up_;
    // Used on the export thread only; outlives the queue.
    SheetConnection sheet_connection_;
    std::unique_ptr<ReviewWindows> reviews_;
    // Last, so that it ends first: its threads report into the window.
    std::unique_ptr<ExportQueue> exports_;
};
