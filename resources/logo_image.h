#pragma once
// The logo step of start-up: the built-in logo at the height of the logo label.

#include "resources/logo_scaling.h"

#include <QImage>

// The logo as the window shows it, scaled_logo_width x LOGO_HEIGHT in Format_ARGB32: the build's
// Lanczos resize of the built-in logo. Throws std::runtime_error when it cannot be decoded.
QImage make_logo_image();
