#include "review/chart_picture.h"

#include "review/trend_chart.h"
#include "review/whole_file.h"

#include <QBuffer>
#include <QChart>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

namespace {

const QString PNG = QStringLiteral("png");
const QString SVG = QStringLiteral("svg");

QString extension_of(const QString& path) { return QFileInfo(path).suffix().toLower(); }

// A layout, and one more for the labels fitted to it.
constexpr int LAYOUT_PASSES = 2;

}

void draw_chart(QChart& chart, QPainter& painter, QSizeF size)
{
    const QRectF target(QPointF(0, 0), size);
    if (QGraphicsScene* scene = chart.scene()) {
        scene->render(&painter, target, chart.sceneBoundingRect(), Qt::KeepAspectRatio);
        return;
    }
    // A scene of its own for the drawing; the chart leaves it again, as the scene would delete it.
    QGraphicsScene scene;
    scene.addItem(&chart);
    chart.setGeometry(target);
    // The chart lays itself out, and a trend chart fits its labels to the plot area it got, on
    // events that the resize posts; user input waits for the event loop.
    for (int pass = 0; pass < LAYOUT_PASSES; ++pass) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        chart.layout()->activate();
    }
    scene.render(&painter, target, target);
    scene.removeItem(&chart);
}

namespace {

bool write_png(QChart& chart, QIODevice& file, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        draw_chart(chart, painter, size);
    }
    return image.save(&file, "PNG");
}

bool draw_svg(QChart& chart, QIODevice& file, QSize size)
{
    QSvgGenerator generator;
    generator.setOutputDevice(&file);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(chart.title());
    QPainter painter;
    if (!painter.begin(&generator))
        return false;
    draw_chart(chart, painter, size);
    return painter.end();
}

bool write_svg(QChart& chart, QIODevice& file, QSize size)
{
    // An image per point would make the file many times larger.
    auto* trend = qobject_cast<TrendChart*>(&chart);
    const bool images = trend && trend->marker_images();
    if (images)
        trend->set_marker_images(false);
    const bool written = draw_svg(chart, file, size);
    if (images)
        trend->set_marker_images(true);
    return written;
}

}

bool is_picture_name(const QString& path)
{
    const QString extension = extension_of(path);
    return extension == PNG || extension == SVG;
}

QString save_chart_picture(QChart& chart, const QString& path, QSize size)
{
    if (!is_picture_name(path))
        return QStringLiteral("%1: unknown picture type; name the file .png or .svg").arg(path);
    QBuffer picture;
    picture.open(QIODevice::WriteOnly);
    const bool drawn = extension_of(path) == PNG ? write_png(chart, picture, size) : write_svg(chart, picture, size);
    if (!drawn)
        return QStringLiteral("%1 could not be written: the picture could not be drawn").arg(path);
    return save_whole_file(path, picture.data());
}
