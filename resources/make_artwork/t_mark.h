#pragma once
// The mark: a white "T" on a rounded blue square, used as the icon and at the head of the logo.

#include <QImage>
#include <QPainter>

// Draws the mark filling a square of `size` pixels with its top-left corner at `origin`. The letter's
// edges fall on whole pixels so it stays sharp at 16 pixels.
void draw_t_mark(QPainter& painter, QPoint origin, int size);

// The mark alone on a transparent square image of `size` pixels, Format_ARGB32.
QImage t_mark_image(int size);
