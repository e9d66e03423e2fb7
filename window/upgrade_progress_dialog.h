#pragma once
// The upgrade's progress dialog `progress`: a borderless window over the main window that keeps
// the rest of the application from taking input while it exists. It only shows what it is told;
// the main window's check follows the upgrade and closes it.
//
// The dialog is application-modal rather than grabbing the mouse and keyboard: the boxes the
// upgrade shows while it runs must still take the operator's answer.

#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

class QCloseEvent;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

// The dialog's title text for the meter's model, which may be empty.
QString upgrade_title_text(const QString& model);

// Where the dialog's top-left corner goes: centred on the size the main window asks for, from the
// main window's position, each edge cut toward zero to a whole pixel.
QPoint dialog_position(QPoint main_window_position, QSize main_window_requested);

class progress final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize window_size{400, 160};
    static constexpr int BORDER_WIDTH = 2;
    static constexpr int BAR_LENGTH = 360;

    // Builds the dialog and shows it over `parent`.
    progress(QWidget* parent, const QString& windowTitle);

    void update_progress(const QString& text, int value);
    // Whether the operator is offered to cancel: only while the request still waits for a meter.
    void offer_cancel(bool offered);

    QFrame* borderFrame = nullptr;
    QFrame* frame = nullptr;
    QString titleText;
    QLabel* title_label = nullptr;
    QProgressBar* progressBar = nullptr;
    QString progressText;
    QLabel* progress_label = nullptr;
    QPushButton* cancelButton = nullptr;

protected:
    // The window system's close (Alt+F4, say) is refused: the upgrade's end closes the dialog.
    void closeEvent(QCloseEvent* event) override;

private:
    void build_widgets();
    void place_over(const QWidget* parent);
};
