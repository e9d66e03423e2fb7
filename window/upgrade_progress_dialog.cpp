#include "window/upgrade_progress_dialog.h"

#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int INNER_MARGIN = 6;

const QString FONT_FAMILY = QStringLiteral("Helvetica");
constexpr int FONT_POINTS = 12;
const QColor BACKGROUND(0xd3, 0xd3, 0xd3);
const QColor BORDER(0x00, 0x00, 0x00);
constexpr int PROGRESS_MAXIMUM = 100;

void fill_with(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// The title's line breaks are carriage returns, which a label would not break at.
QString shown_title(const QString& title) { return QString(title).replace(QLatin1Char('\r'), QLatin1Char('\n')); }

}

QString upgrade_title_text(const QString& model)
{
    return model + QStringLiteral(" Firmware Upgrade\r\rDO NOT DISCONNECT METER");
}

QPoint dialog_position(QPoint main_window_position, QSize main_window_requested)
{
    // Halves are kept until the sum is taken, so the cut toward zero applies to the edge itself.
    auto edge = [](int origin, int requested, int own) { return (2 * origin + requested - own) / 2; };
    return {edge(main_window_position.x(), main_window_requested.width(), progress::window_size.width()),
        edge(main_window_position.y(), main_window_requested.height(), progress::window_size.height())};
}

progress::progress(QWidget* parent, const QString& windowTitle)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , titleText(windowTitle)
{
    // Set before the window is shown, so it takes no input from the rest of the application.
    setWindowModality(Qt::ApplicationModal);
    setFont(QFont(FONT_FAMILY, FONT_POINTS));
    setFixedSize(window_size);
    setWindowTitle(titleText);
    fill_with(this, BACKGROUND);
    build_widgets();
    place_over(parent);
    show();
}

void progress::build_widgets()
{
    borderFrame = new QFrame(this);
    fill_with(borderFrame, BORDER);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(borderFrame);

    frame = new QFrame(borderFrame);
    fill_with(frame, BACKGROUND);
    auto* inner = new QVBoxLayout(borderFrame);
    inner->setContentsMargins(BORDER_WIDTH, BORDER_WIDTH, BORDER_WIDTH, BORDER_WIDTH);
    inner->addWidget(frame);

    title_label = new QLabel(shown_title(titleText), frame);
    title_label->setAlignment(Qt::AlignCenter);
    progressBar = new QProgressBar(frame);
    progressBar->setOrientation(Qt::Horizontal);
    progressBar->setRange(0, PROGRESS_MAXIMUM);
    progressBar->setTextVisible(false);
    progressBar->setFixedWidth(BAR_LENGTH);
    progress_label = new QLabel(frame);
    progress_label->setAlignment(Qt::AlignCenter);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), frame);
    cancelButton->hide();

    auto* grid = new QGridLayout(frame);
    // The button keeps clear of the border.
    grid->setContentsMargins(INNER_MARGIN, 0, INNER_MARGIN, INNER_MARGIN);
    grid->addWidget(title_label, 0, 0, Qt::AlignTop);
    grid->addWidget(progressBar, 1, 0, Qt::AlignCenter);
    grid->setRowStretch(1, 1);
    grid->addWidget(progress_label, 2, 0, Qt::AlignBottom);
    // The button shares the status row, at its right-hand end, so the status stays centred.
    grid->addWidget(cancelButton, 2, 0, Qt::AlignRight | Qt::AlignBottom);
}

void progress::place_over(const QWidget* parent)
{
    move(dialog_position(parent->geometry().topLeft(), parent->sizeHint()));
}

void progress::closeEvent(QCloseEvent* event)
{
    if (event->spontaneous())
        event->ignore();
}

void progress::update_progress(const QString& text, int value)
{
    progressBar->setValue(value);
    progressText = text;
    progress_label->setText(progressText);
}

void progress::offer_cancel(bool offered)
{
    cancelButton->setVisible(offered);
    cancelButton->setEnabled(offered);
}
