#pragma once
// A chart saved as a picture, PNG or SVG by the file name's extension, for "Save Picture…" and
// meterctl plot. The file is written in full under a temporary name and then put in place, so a
// full disk never leaves half a picture, nor harms an earlier file of that name.

#include <QSize>
#include <QString>

class QChart;
class QPainter;

// A picture's points are thinned on a grid this many times finer than its pixels each way (see
// TrendChart::draw_one_point_per_cell): a point left out lies within half a pixel of one drawn.
inline constexpr int POINT_CELLS_PER_PIXEL = 2;

// Draws the chart at this size into the painter's device, from its top-left corner. A chart on
// no scene is laid out at the size; one that a view shows is drawn as it stands, scaled to it.
void draw_chart(QChart& chart, QPainter& painter, QSizeF size);

// Empty when saved, else what went wrong and what to do.
QString save_chart_picture(QChart& chart, const QString& path, QSize size);

// Whether the name ends in a picture type save_chart_picture writes: .png or .svg, in any case.
bool is_picture_name(const QString& path);
