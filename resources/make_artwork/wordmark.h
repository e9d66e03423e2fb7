#pragma once
// The word "Tesmar" drawn with our own geometric letters, so no font file is involved.

#include <QPainterPath>

// Height of the capital T as a multiple of the height of the small letters.
constexpr double CAP_HEIGHT = 1.38;

// The outline of "Tesmar" to be filled, for small letters `x_height` pixels high. The baseline is at
// y = 0 (letters extend to negative y) and the T's left edge at x = 0.
QPainterPath wordmark_outline(double x_height);
