#include "resources/logo_scaling.h"

#include "resources/lanczos_resize.h"

int scaled_logo_width(int width, int height)
{
    const double factor = static_cast<double>(LOGO_HEIGHT) / height;
    return static_cast<int>(width * factor);
}

QImage scale_logo(const QImage& full)
{
    return lanczos_resize(full, scaled_logo_width(full.width(), full.height()), LOGO_HEIGHT);
}
