#pragma once
// Grid placement with padding outside the widget and stickiness naming the cell edges a widget is
// pinned or stretched to. A widget with no stickiness sits centred in its cell at its own size.
// Several widgets may share one cell.

#include <QMargins>

class QGridLayout;
class QWidget;

namespace sticky {
inline constexpr unsigned NONE = 0;
inline constexpr unsigned N = 1;
inline constexpr unsigned S = 2;
inline constexpr unsigned E = 4;
inline constexpr unsigned W = 8;
}

struct Cell {
    int row = 0;
    int column = 0;
    int row_span = 1;
    int column_span = 1;
};

// Horizontal padding (left, right) and vertical padding (top, bottom).
struct Padding {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;

    static Padding both(int horizontal, int vertical) { return {horizontal, horizontal, vertical, vertical}; }
    QMargins margins() const { return {left, top, right, bottom}; }
};

// The widget must already be a child of the grid's widget.
void place(QGridLayout* grid, QWidget* widget, Cell cell, unsigned stickiness, Padding padding = {});

// A grid with no spacing of its own: all space between widgets comes from their padding.
QGridLayout* bare_grid(QWidget* owner);
