#pragma once
// The logo step of start-up: the built-in logo scaled to the height of the logo label.

#include <QImage>

// Height in pixels at which the window shows the logo.
constexpr int LOGO_HEIGHT = 20;

// Width that keeps the proportions at LOGO_HEIGHT, truncated: 4150 x 565 gives 146, not 147.
int scaled_logo_width(int width, int height);

// The built-in logo decoded and resized with Lanczos to scaled_logo_width x LOGO_HEIGHT.
// Throws std::runtime_error when the built-in logo cannot be decoded.
QImage make_logo_image();
