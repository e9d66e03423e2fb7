#include "review/test_report.h"

#include "review/chart_picture.h"
#include "review/test_objects.h"
#include "review/trend_chart.h"
#include "review/whole_file.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// The page's coordinates are dots at this resolution.
constexpr int DOTS_PER_INCH = 300;
constexpr double MM_PER_INCH = 25.4;
constexpr double MARGIN_MM = 15;
constexpr double PLOT_HEIGHT_MM = 95;
// The plot is laid out as in a window of this size and drawn at twice its resolution.
const QSize PLOT_LAYOUT(900, 500);
constexpr qreal PLOT_PIXEL_RATIO = 2;
constexpr double TITLE_POINTS = 18;
constexpr double HEADING_POINTS = 12;
constexpr double BODY_POINTS = 10;
// Room below a paragraph or a section, and around a table cell's text, in millimetres.
constexpr double PARAGRAPH_GAP_MM = 2;
constexpr double SECTION_GAP_MM = 5;
constexpr double CELL_PADDING_MM = 1;
const QColor RULE_COLOR(160, 160, 160);
const QColor GROUP_BACKGROUND(235, 235, 235);

const QString NO_HEADER_BLOCK = QStringLiteral("(lines before the first header block)");

double dots(double mm) { return mm / MM_PER_INCH * DOTS_PER_INCH; }

QPageSize page_size_for(const QLocale& locale)
{
    return QPageSize(locale.measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter : QPageSize::A4);
}

QFont font_of(double points, bool bold = false)
{
    QFont font;
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// A column of the table: its heading and how much of the width it takes.
struct Column {
    QString heading;
    double share;
    std::function<QString(const MeasurementTexts&)> text;
};

std::vector<Column> columns_for(const ReportColumns& chosen)
{
    std::vector<Column> columns;
    if (chosen.date_time)
        columns.push_back({QStringLiteral("Date and Time"), 3,
            [](const MeasurementTexts& t) { return QString::fromStdString(t.date_time); }});
    columns.push_back({QStringLiteral("Resistance (\u03A9)"), 2,
        [](const MeasurementTexts& t) { return QString::fromStdString(t.resistance); }});
    if (chosen.period)
        columns.push_back({QStringLiteral("Electrification Period (s)"), 3,
            [](const MeasurementTexts& t) { return QString::fromStdString(t.period); }});
    if (chosen.voltage)
        columns.push_back({QStringLiteral("Test Voltage (V)"), 2,
            [](const MeasurementTexts& t) { return QString::fromStdString(t.voltage); }});
    return columns;
}

// "from 2026-09-01 08:00:00 to 2026-12-01 10:15:00"
QString date_range(const ReviewData& data)
{
    const auto [first, last] = std::minmax_element(
        data.measurements.begin(), data.measurements.end(), [](const ReviewMeasurement& a, const ReviewMeasurement& b) {
            return a.measurement.date_time < b.measurement.date_time;
        });
    return QStringLiteral("from %1 to %2")
        .arg(QString::fromStdString(first->measurement.date_time.text()),
            QString::fromStdString(last->measurement.date_time.text()));
}

// Lays the report out page by page. Run once without a painter to count the pages, then again
// with one to paint them: the same steps break the pages at the same places.
class ReportLayout {
public:
    ReportLayout(QPdfWriter& writer, QPainter* painter, int page_count)
        : writer_(writer)
        , painter_(painter)
        , page_count_(page_count)
        , area_(dots(MARGIN_MM), dots(MARGIN_MM), writer.width() - 2 * dots(MARGIN_MM),
              writer.height() - 2 * dots(MARGIN_MM))
        , y_(area_.top())
    {
        footer_height_ = line_height(font_of(BODY_POINTS)) + dots(PARAGRAPH_GAP_MM);
    }

    int pages() const { return page_; }

    void paragraph(const QString& text, const QFont& font, double gap_mm = PARAGRAPH_GAP_MM)
    {
        const QRectF bounds(area_.left(), 0, area_.width(), 0);
        const double height = QFontMetricsF(font, &writer_).boundingRect(bounds, Qt::TextWordWrap, text).height();
        make_room(height);
        if (painter_) {
            painter_->setFont(font);
            painter_->drawText(QRectF(area_.left(), y_, area_.width(), height), Qt::TextWordWrap, text);
        }
        y_ += height + dots(gap_mm);
    }

    void image(const QImage& picture, double height_mm)
    {
        const double height = dots(height_mm);
        make_room(height);
        if (painter_) {
            const QSizeF size = QSizeF(picture.size()).scaled(area_.width(), height, Qt::KeepAspectRatio);
            painter_->drawImage(QRectF(QPointF(area_.left(), y_), size), picture);
        }
        y_ += height + dots(SECTION_GAP_MM);
    }

    // The table under its heading; the heading, the table's heading and its first rows stand together.
    void table(const QString& heading, const ReviewData& data, const std::vector<Column>& columns)
    {
        const QFont font = font_of(BODY_POINTS);
        const double row_height = line_height(font) + 2 * dots(CELL_PADDING_MM);
        const QFont heading_font = font_of(HEADING_POINTS, true);
        make_room(line_height(heading_font) + dots(PARAGRAPH_GAP_MM) + 3 * row_height);
        paragraph(heading, heading_font);
        columns_ = &columns;
        table_heading(row_height);
        std::int32_t block = -2;
        for (const ReviewMeasurement& m : data.measurements) {
            if (m.block != block) {
                block = m.block;
                // A group's title never stands alone at a page's foot.
                make_room(2 * row_height);
                group_row(group_title(data, block), row_height);
            }
            make_room(row_height);
            measurement_row(measurement_texts(m.measurement), row_height);
        }
        columns_ = nullptr;
    }

    void finish() { footer(); }

private:
    double line_height(const QFont& font) const { return QFontMetricsF(font, &writer_).lineSpacing(); }

    // A new page when this much does not fit on the page any more; a table goes on under its heading.
    void make_room(double height)
    {
        if (y_ + height <= area_.bottom() - footer_height_ || y_ == area_.top())
            return;
        footer();
        if (painter_)
            writer_.newPage();
        ++page_;
        y_ = area_.top();
        if (columns_)
            table_heading(line_height(font_of(BODY_POINTS)) + 2 * dots(CELL_PADDING_MM));
    }

    void footer()
    {
        if (!painter_)
            return;
        painter_->setFont(font_of(BODY_POINTS));
        painter_->setPen(Qt::black);
        const QRectF foot(area_.left(), area_.bottom() - footer_height_, area_.width(), footer_height_);
        painter_->drawText(
            foot, Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("Page %1 of %2").arg(page_).arg(page_count_));
    }

    QString group_title(const ReviewData& data, std::int32_t block) const
    {
        if (block == ReviewMeasurement::NO_BLOCK)
            return NO_HEADER_BLOCK;
        const BackupBlock& b = data.blocks[static_cast<std::size_t>(block)];
        return description_or_note(b.description) + QStringLiteral(" \u2014 recorded on ") + b.recorded_on;
    }

    void table_heading(double row_height)
    {
        QStringList headings;
        for (const Column& column : *columns_)
            headings << column.heading;
        cells(headings, font_of(BODY_POINTS, true), row_height);
        if (painter_) {
            painter_->setPen(QPen(Qt::black, dots(0.3)));
            painter_->drawLine(QPointF(area_.left(), y_), QPointF(area_.right(), y_));
        }
    }

    void group_row(const QString& title, double row_height)
    {
        if (painter_) {
            const QRectF row(area_.left(), y_, area_.width(), row_height);
            painter_->fillRect(row, GROUP_BACKGROUND);
            painter_->setFont(font_of(BODY_POINTS, true));
            painter_->setPen(Qt::black);
            const QString shown = QFontMetricsF(painter_->font(), &writer_)
                                      .elidedText(title, Qt::ElideRight, row.width() - 2 * dots(CELL_PADDING_MM));
            painter_->drawText(row.adjusted(dots(CELL_PADDING_MM), 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, shown);
        }
        y_ += row_height;
    }

    void measurement_row(const MeasurementTexts& texts, double row_height)
    {
        QStringList row;
        for (const Column& column : *columns_)
            row << column.text(texts);
        cells(row, font_of(BODY_POINTS), row_height);
        if (painter_) {
            painter_->setPen(QPen(RULE_COLOR, dots(0.1)));
            painter_->drawLine(QPointF(area_.left(), y_), QPointF(area_.right(), y_));
        }
    }

    void cells(const QStringList& texts, const QFont& font, double row_height)
    {
        if (painter_) {
            double total_share = 0;
            for (const Column& column : *columns_)
                total_share += column.share;
            painter_->setFont(font);
            painter_->setPen(Qt::black);
            double x = area_.left();
            for (std::size_t i = 0; i < columns_->size(); ++i) {
                const double width = area_.width() * (*columns_)[i].share / total_share;
                const QRectF cell = QRectF(x, y_, width, row_height).adjusted(dots(CELL_PADDING_MM), 0, 0, 0);
                painter_->drawText(cell, Qt::AlignVCenter | Qt::AlignLeft, texts[static_cast<qsizetype>(i)]);
                x += width;
            }
        }
        y_ += row_height;
    }

    QPdfWriter& writer_;
    QPainter* painter_;
    int page_count_;
    QRectF area_;
    double y_;
    double footer_height_ = 0;
    int page_ = 1;
    const std::vector<Column>* columns_ = nullptr;
};

void lay_out(ReportLayout& layout, const ReviewData& data, const ReportContents& contents, const QImage& plot)
{
    const QFont body = font_of(BODY_POINTS);
    const QFont heading = font_of(HEADING_POINTS, true);
    layout.paragraph(contents.title, font_of(TITLE_POINTS, true), SECTION_GAP_MM);
    layout.paragraph(
        QStringLiteral("Made with %1 on %2")
            .arg(contents.program, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))),
        body);
    if (contents.meter_model || contents.meter_version)
        layout.paragraph(QStringLiteral("Meter: %1, version %2")
                             .arg(contents.meter_model.value_or(QStringLiteral("unknown")),
                                 contents.meter_version.value_or(QStringLiteral("unknown"))),
            body);
    if (data.measurements.empty())
        layout.paragraph(QStringLiteral("No measurements."), body, SECTION_GAP_MM);
    else
        layout.paragraph(QStringLiteral("%1 measurements %2").arg(data.measurements.size()).arg(date_range(data)), body,
            SECTION_GAP_MM);

    // The plot before the descriptions, which may run to pages: the first page always shows it.
    layout.paragraph(QStringLiteral("Resistance over Time"), heading);
    layout.image(plot, PLOT_HEIGHT_MM);
    if (!data.blocks.empty()) {
        layout.paragraph(QStringLiteral("Descriptions"), heading);
        for (const BackupBlock& block : data.blocks)
            layout.paragraph(QStringLiteral("Recorded on %1 (%2): %3")
                                 .arg(block.recorded_on, block.file, description_or_note(block.description)),
                body);
    }
    if (data.measurements.empty())
        return;
    layout.table(QStringLiteral("Measurements"), data, columns_for(contents.columns));
}

void set_up(QPdfWriter& writer, const ReportContents& contents)
{
    writer.setResolution(DOTS_PER_INCH);
    writer.setPageSize(page_size_for(contents.locale));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(contents.title);
    writer.setCreator(contents.program);
}

}

QString default_report_title() { return QStringLiteral("Resistance Test Report"); }

QImage draw_report_plot(const ReviewData& data, const QLocale& locale)
{
    TrendChart chart;
    chart.setLocale(locale);
    chart.draw_one_point_per_cell(PLOT_LAYOUT * PLOT_PIXEL_RATIO * POINT_CELLS_PER_PIXEL);
    chart.show_measurements(data);
    QImage image(PLOT_LAYOUT * PLOT_PIXEL_RATIO, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(PLOT_PIXEL_RATIO);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw_chart(chart, painter, PLOT_LAYOUT);
    return image;
}

QString write_report_file(
    const ReviewData& data, const ReportContents& contents, const QImage& plot, const QString& path)
{
    // The count: a layout on a writer that writes nowhere.
    QBuffer nowhere;
    nowhere.open(QIODevice::WriteOnly);
    QPdfWriter counter(&nowhere);
    set_up(counter, contents);
    ReportLayout count(counter, nullptr, 0);
    lay_out(count, data, contents, plot);

    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        set_up(writer, contents);
        QPainter painter;
        if (!painter.begin(&writer))
            return QStringLiteral("%1 could not be written: the PDF writer did not start").arg(path);
        ReportLayout layout(writer, &painter, count.pages());
        lay_out(layout, data, contents, plot);
        layout.finish();
        painter.end();
    }
    return save_whole_file(path, pdf.data());
}

QString write_test_report(const ReviewData& data, const ReportContents& contents, const QString& path)
{
    return write_report_file(data, contents, draw_report_plot(data, contents.locale), path);
}
