#include "resources/logo_image.h"

#include "resources/artwork.h"
#include "resources/lanczos_resize.h"

#include <stdexcept>

int scaled_logo_width(int width, int height)
{
    const double factor = static_cast<double>(LOGO_HEIGHT) / height;
    return static_cast<int>(width * factor);
}

QImage make_logo_image()
{
    const QImage full = QImage::fromData(decode_image(logo::image_base64), "PNG");
    if (full.isNull()) {
        throw std::runtime_error("The built-in logo is not a readable PNG image; rebuild the program from "
                                 "resources/logo.b64");
    }
    return lanczos_resize(full, scaled_logo_width(full.width(), full.height()), LOGO_HEIGHT);
}
