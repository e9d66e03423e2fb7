#pragma once
// The logo shrunk to the height of the window's logo label. The build does this once (scale_logo),
// so that a start of the program need not decode the 4150 by 565 artwork.

#include <QImage>

// Height in pixels at which the window shows the logo.
constexpr int LOGO_HEIGHT = 20;

// Width that keeps the proportions at LOGO_HEIGHT, truncated: 4150 x 565 gives 146, not 147.
int scaled_logo_width(int width, int height);

// The full logo resized with Lanczos to scaled_logo_width x LOGO_HEIGHT.
QImage scale_logo(const QImage& full);
