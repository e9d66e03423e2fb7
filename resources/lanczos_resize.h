#pragma once
// Separable Lanczos-3 resampling, the high-quality filter Qt does not offer.

#include <QImage>

// The source resized to width x height. When shrinking, the kernel is widened by the shrink factor so
// the result is antialiased. Works on premultiplied alpha so transparent edges do not darken; the
// result is Format_ARGB32 with every channel clamped to 0..255. Throws std::invalid_argument for an
// empty source or a target size that is not positive.
QImage lanczos_resize(const QImage& source, int width, int height);
