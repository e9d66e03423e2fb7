#pragma once
// The logo: the mark followed by the word, on a transparent background.

#include <QImage>

constexpr int LOGO_CANVAS_WIDTH = 4150;
constexpr int LOGO_CANVAS_HEIGHT = 565;

// The full-size logo, LOGO_CANVAS_WIDTH x LOGO_CANVAS_HEIGHT, Format_ARGB32.
QImage draw_logo();
