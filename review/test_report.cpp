#include "review/test_report.h"

#include "review/chart_picture.h"
#include "review/object_statistics.h"
#include "review/resistance_classes.h"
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
#include <optional>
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

const QString EACH_OWN_SETTING
    = QStringLiteral("Limits and classes: each test object's own, stated under it in the table of test objects.");
const QString NO_LIMITS = QStringLiteral("No limits");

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

// A column of a table: its heading, how much of the width it takes, and whether its texts may be
// too long for one line of it (a description, "includes a short" beside many columns), to be
// wrapped onto more.
struct TableColumn {
    QString heading;
    double share;
    bool wraps = false;
};

// What the report's test objects are judged by, each by its own setting.
struct Judgement {
    std::vector<LimitSetting> settings;  // in the order of the objects
    bool same_for_all = true;
    bool verdicts = false;  // some object is judged by limits
    bool classes = false;   // some object's measurements are named by classes
};

Judgement judgement_of(const TestObjects& objects, const ReportContents& contents)
{
    Judgement judgement;
    for (const TestObject& object : objects.objects) {
        const LimitSetting setting = contents.settings.of(object.description);
        judgement.same_for_all
            = judgement.same_for_all && (judgement.settings.empty() || setting == judgement.settings.front());
        judgement.verdicts = judgement.verdicts || gives_verdicts(setting);
        judgement.classes = judgement.classes || classes_named(setting) != nullptr;
        judgement.settings.push_back(setting);
    }
    return judgement;
}

// A column of the measurements' table, and its text of a measurement judged by its object's setting.
struct MeasurementColumn {
    TableColumn column;
    std::function<QString(const Measurement&, const MeasurementTexts&, const LimitSetting&)> text;
};

std::vector<MeasurementColumn> measurement_columns(const ReportContents& contents, const Judgement& judgement)
{
    const ColumnLayout& chosen = contents.columns;
    std::vector<MeasurementColumn> columns;
    if (chosen.date_time)
        columns.push_back({{QStringLiteral("Date and Time"), 3},
            [](const Measurement&, const MeasurementTexts& t, const LimitSetting&) {
                return QString::fromStdString(t.date_time);
            }});
    columns.push_back({{QStringLiteral("Resistance (\u03A9)"), 2},
        [](const Measurement&, const MeasurementTexts& t, const LimitSetting&) {
            return QString::fromStdString(t.resistance);
        }});
    if (chosen.period)
        columns.push_back({{QStringLiteral("Electrification Period (s)"), 3},
            [](const Measurement&, const MeasurementTexts& t, const LimitSetting&) {
                return QString::fromStdString(t.period);
            }});
    if (chosen.voltage)
        columns.push_back({{QStringLiteral("Test Voltage (V)"), 2},
            [](const Measurement&, const MeasurementTexts& t, const LimitSetting&) {
                return QString::fromStdString(t.voltage);
            }});
    if (judgement.verdicts || judgement.classes)
        columns.push_back({{judgement_heading(judgement.verdicts, judgement.classes), 2},
            [](const Measurement& m, const MeasurementTexts&, const LimitSetting& setting) {
                return measurement_judgement(setting, m.resistance);
            }});
    return columns;
}

// A column of the test objects' summary, and its text of an object judged by its setting.
struct SummaryColumn {
    TableColumn column;
    std::function<QString(const TestObject&, const ResistanceStatistics&, const LimitSetting&)> text;
};

std::vector<SummaryColumn> summary_columns(const ReviewData& data, const Judgement& judgement)
{
    std::vector<SummaryColumn> columns{
        {{QStringLiteral("Object"), 3.4, true},
            [](const TestObject& o, const ResistanceStatistics&, const LimitSetting&) {
                return description_or_note(o.description);
            }},
        {{QStringLiteral("Count"), 1.5},
            [](const TestObject&, const ResistanceStatistics& s, const LimitSetting&) {
                return QString::number(s.count);
            }},
        {{QStringLiteral("Lowest (\u03A9)"), 2},
            [](const TestObject&, const ResistanceStatistics& s, const LimitSetting&) { return ohms_text(s.lowest); }},
        {{QStringLiteral("Highest (\u03A9)"), 2},
            [](const TestObject&, const ResistanceStatistics& s, const LimitSetting&) { return ohms_text(s.highest); }},
        {{QStringLiteral("Geometric Mean (\u03A9)"), 2.6, true},
            [](const TestObject&, const ResistanceStatistics& s, const LimitSetting&) {
                return geometric_mean_text(s);
            }},
    };
    if (judgement.verdicts)
        columns.push_back({{QStringLiteral("Within Limits"), 1.8},
            [](const TestObject&, const ResistanceStatistics& s, const LimitSetting& setting) {
                return gives_verdicts(setting) ? QString::number(s.within) : QString();
            }});
    // A class may name the count in each class present, wrapped in a wide column; beside the counts
    // within limits a narrower one, so that the statistics keep their room.
    const double judgement_share = !judgement.classes ? 1.6 : judgement.verdicts ? 2.8 : 4.6;
    if (judgement.verdicts || judgement.classes)
        columns.push_back(
            {{judgement_heading(judgement.verdicts, judgement.classes), judgement_share, judgement.classes},
                [&data](const TestObject& o, const ResistanceStatistics& s, const LimitSetting& setting) {
                    if (const ClassPreset* preset = classes_named(setting))
                        return classes_of_text(*preset, data, o.measurements);
                    return gives_verdicts(setting) ? pass_or_fail(s) : QString();
                }});
    return columns;
}

// "Limits: 1.00E+04 to 1.00E+11 Ω (SOURCE)", "Classes: conductive below ... (ANSI/ESD S541)", or
// empty for open limits.
QString judged_by(const LimitSetting& setting, const ReportContents& contents)
{
    const QString text = setting_text(setting, contents.limits_source);
    if (text.isEmpty())
        return {};
    return (classes_named(setting) ? QStringLiteral("Classes: ") : QStringLiteral("Limits: ")) + text;
}

// What the first page says the objects are judged by.
QString judged_by(const Judgement& judgement, const ReportContents& contents)
{
    if (!judgement.same_for_all)
        return EACH_OWN_SETTING;
    return judged_by(judgement.settings.empty() ? contents.settings.others : judgement.settings.front(), contents);
}

template <typename Column>
std::vector<TableColumn> table_columns(const std::vector<Column>& columns)
{
    std::vector<TableColumn> table;
    for (const Column& c : columns)
        table.push_back(c.column);
    return table;
}

std::size_t measurement_count(const TestObjects& objects)
{
    std::size_t count = 0;
    for (const TestObject& object : objects.objects)
        count += object.measurements.size();
    return count;
}

// "from 2026-09-01 08:00:00 to 2026-12-01 10:15:00"; the objects hold a measurement.
QString date_range(const ReviewData& data, const TestObjects& objects)
{
    std::optional<DateTime> first;
    std::optional<DateTime> last;
    for (const TestObject& object : objects.objects)
        for (const std::size_t index : object.measurements) {
            const DateTime& t = data.measurements[index].measurement.date_time;
            first = first ? std::min(*first, t) : t;
            last = last ? std::max(*last, t) : t;
        }
    return QStringLiteral("from %1 to %2")
        .arg(QString::fromStdString(first->text()), QString::fromStdString(last->text()));
}

// "Bench 3 mat — recorded on 2026-12-01 10:15:00", or "... recorded from ... to ..." for an object
// whose blocks were recorded at several times.
QString object_title(const ReviewData& data, const TestObject& object)
{
    QString first;
    QString last;
    for (const std::size_t index : object.measurements) {
        const std::int32_t block = data.measurements[index].block;
        if (block == ReviewMeasurement::NO_BLOCK)
            continue;
        const QString& recorded_on = data.blocks[static_cast<std::size_t>(block)].recorded_on;
        if (first.isNull() || recorded_on < first)
            first = recorded_on;
        if (last.isNull() || recorded_on > last)
            last = recorded_on;
    }
    const QString title = description_or_note(object.description);
    if (first.isNull())
        return title;
    if (first == last)
        return title + QStringLiteral(" \u2014 recorded on ") + first;
    return title + QStringLiteral(" \u2014 recorded from %1 to %2").arg(first, last);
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
        , row_height_(line_height(font_of(BODY_POINTS)) + 2 * dots(CELL_PADDING_MM))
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
            painter_->setPen(Qt::black);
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

    // A table under its heading; the heading, the table's heading and its first rows stand
    // together, and the table's heading is repeated on each page it runs on to.
    void begin_table(const QString& heading, std::vector<TableColumn> columns)
    {
        const QFont heading_font = font_of(HEADING_POINTS, true);
        make_room(line_height(heading_font) + dots(PARAGRAPH_GAP_MM) + 3 * row_height_);
        paragraph(heading, heading_font);
        columns_ = std::move(columns);
        table_heading();
    }

    void end_table()
    {
        columns_.clear();
        y_ += dots(SECTION_GAP_MM);
    }

    // A row across the table naming what the rows under it belong to; it never stands alone at a
    // page's foot.
    void group_row(const QString& title)
    {
        make_room(2 * row_height_);
        if (painter_) {
            const QRectF row(area_.left(), y_, area_.width(), row_height_);
            painter_->fillRect(row, GROUP_BACKGROUND);
            painter_->setFont(font_of(BODY_POINTS, true));
            painter_->setPen(Qt::black);
            const QString shown = QFontMetricsF(painter_->font(), &writer_)
                                      .elidedText(title, Qt::ElideRight, row.width() - 2 * dots(CELL_PADDING_MM));
            painter_->drawText(row.adjusted(dots(CELL_PADDING_MM), 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, shown);
        }
        y_ += row_height_;
    }

    // A row of cells, and under them a note across the table when there is one.
    void row(const QStringList& texts, const QString& note = {})
    {
        const QFont font = font_of(BODY_POINTS);
        const double height = cells_height(texts, font, false);
        const QRectF note_area(0, 0, area_.width() - 2 * dots(CELL_PADDING_MM), 0);
        const double note_height = note.isEmpty()
            ? 0
            : QFontMetricsF(font, &writer_).boundingRect(note_area, Qt::TextWordWrap, note).height()
                + dots(CELL_PADDING_MM);
        make_room(height + note_height);
        cells(texts, font, height);
        if (!note.isEmpty()) {
            if (painter_)
                painter_->drawText(
                    note_area.translated(area_.left() + dots(CELL_PADDING_MM), y_).adjusted(0, 0, 0, note_height),
                    Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap, note);
            y_ += note_height;
        }
        if (painter_) {
            painter_->setPen(QPen(RULE_COLOR, dots(0.1)));
            painter_->drawLine(QPointF(area_.left(), y_), QPointF(area_.right(), y_));
        }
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
        if (!columns_.empty())
            table_heading();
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

    // The columns' headings, each wrapped onto as many lines as its width needs.
    void table_heading()
    {
        QStringList headings;
        for (const TableColumn& column : columns_)
            headings << column.heading;
        const QFont font = font_of(BODY_POINTS, true);
        cells(headings, font, cells_height(headings, font, true));
        if (painter_) {
            painter_->setPen(QPen(Qt::black, dots(0.3)));
            painter_->drawLine(QPointF(area_.left(), y_), QPointF(area_.right(), y_));
        }
    }

    double column_width(const TableColumn& column) const
    {
        double total_share = 0;
        for (const TableColumn& c : columns_)
            total_share += c.share;
        return area_.width() * column.share / total_share;
    }

    // A row's height: one line, or as many as the longest of the texts that wrap takes.
    double cells_height(const QStringList& texts, const QFont& font, bool all_wrap) const
    {
        double height = row_height_;
        const QFontMetricsF metrics(font, &writer_);
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            if (!all_wrap && !columns_[i].wraps)
                continue;
            const QRectF text_area(0, 0, column_width(columns_[i]) - 2 * dots(CELL_PADDING_MM), 0);
            height = std::max(height,
                metrics.boundingRect(text_area, Qt::TextWordWrap, texts[static_cast<qsizetype>(i)]).height()
                    + 2 * dots(CELL_PADDING_MM));
        }
        return height;
    }

    void cells(const QStringList& texts, const QFont& font, double height)
    {
        if (painter_) {
            painter_->setFont(font);
            painter_->setPen(Qt::black);
            double x = area_.left();
            for (std::size_t i = 0; i < columns_.size(); ++i) {
                const double width = column_width(columns_[i]);
                const QRectF cell = QRectF(x, y_, width, height).adjusted(dots(CELL_PADDING_MM), 0, 0, 0);
                painter_->drawText(
                    cell, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, texts[static_cast<qsizetype>(i)]);
                x += width;
            }
        }
        y_ += height;
    }

    QPdfWriter& writer_;
    QPainter* painter_;
    int page_count_;
    QRectF area_;
    double y_;
    double row_height_;
    double footer_height_ = 0;
    int page_ = 1;
    std::vector<TableColumn> columns_;
};

// Where the objects' settings differ, each object's stands under its row.
void summary_table(ReportLayout& layout, const ReviewData& data, const TestObjects& objects,
    const ReportContents& contents, const Judgement& judgement)
{
    const std::vector<SummaryColumn> columns = summary_columns(data, judgement);
    layout.begin_table(QStringLiteral("Test Objects"), table_columns(columns));
    for (std::size_t i = 0; i < objects.objects.size(); ++i) {
        const TestObject& object = objects.objects[i];
        const LimitSetting& setting = judgement.settings[i];
        const ResistanceStatistics statistics = resistance_statistics(data, object.measurements, setting.limits);
        QStringList texts;
        for (const SummaryColumn& column : columns)
            texts << column.text(object, statistics, setting);
        QString note;
        if (!judgement.same_for_all) {
            note = judged_by(setting, contents);
            if (note.isEmpty())
                note = NO_LIMITS;
        }
        layout.row(texts, note);
    }
    layout.end_table();
}

// Object by object, each under its title, each measurement judged by its object's setting.
void measurement_table(ReportLayout& layout, const ReviewData& data, const TestObjects& objects,
    const ReportContents& contents, const Judgement& judgement)
{
    const std::vector<MeasurementColumn> columns = measurement_columns(contents, judgement);
    layout.begin_table(QStringLiteral("Measurements"), table_columns(columns));
    for (std::size_t i = 0; i < objects.objects.size(); ++i) {
        const TestObject& object = objects.objects[i];
        layout.group_row(object_title(data, object));
        for (const std::size_t index : object.measurements) {
            const Measurement& m = data.measurements[index].measurement;
            const MeasurementTexts texts = measurement_texts(m);
            QStringList row;
            for (const MeasurementColumn& column : columns)
                row << column.text(m, texts, judgement.settings[i]);
            layout.row(row);
        }
    }
    layout.end_table();
}

void lay_out(ReportLayout& layout, const ReviewData& data, const TestObjects& objects, const ReportContents& contents,
    const QImage& plot)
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
    const std::size_t count = measurement_count(objects);
    const QStringList doubles = doubles_report(data, objects);
    if (count == 0)
        layout.paragraph(QStringLiteral("No measurements."), body, SECTION_GAP_MM);
    else
        layout.paragraph(QStringLiteral("%1 measurements %2").arg(count).arg(date_range(data, objects)), body,
            doubles.isEmpty() ? SECTION_GAP_MM : PARAGRAPH_GAP_MM);
    if (!doubles.isEmpty())
        layout.paragraph(doubles.front() + QLatin1Char('.'), body, SECTION_GAP_MM);
    const Judgement judgement = judgement_of(objects, contents);
    if (const QString said = judged_by(judgement, contents); !said.isEmpty())
        layout.paragraph(said, body, SECTION_GAP_MM);

    // The plot before the objects, which may run to pages: the first page always shows it.
    layout.paragraph(QStringLiteral("Resistance over Time"), heading);
    layout.image(plot, PLOT_HEIGHT_MM);
    if (count == 0)
        return;
    summary_table(layout, data, objects, contents, judgement);
    measurement_table(layout, data, objects, contents, judgement);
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
    return write_report_file(data, test_objects(data), contents, plot, path);
}

QString write_report_file(const ReviewData& data, const TestObjects& objects, const ReportContents& contents,
    const QImage& plot, const QString& path)
{
    // The count: a layout on a writer that writes nowhere.
    QBuffer nowhere;
    nowhere.open(QIODevice::WriteOnly);
    QPdfWriter counter(&nowhere);
    set_up(counter, contents);
    ReportLayout count(counter, nullptr, 0);
    lay_out(count, data, objects, contents, plot);

    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        set_up(writer, contents);
        QPainter painter;
        if (!painter.begin(&writer))
            return QStringLiteral("%1 could not be written: the PDF writer did not start").arg(path);
        ReportLayout layout(writer, &painter, count.pages());
        lay_out(layout, data, objects, contents, plot);
        layout.finish();
        painter.end();
    }
    return save_whole_file(path, pdf.data());
}

QString write_test_report(const ReviewData& data, const ReportContents& contents, const QString& path)
{
    return write_report_file(data, contents, draw_report_plot(data, contents.locale), path);
}
