#include "resources/logo_image.h"

#include "resources/artwork.h"

#include <stdexcept>

QImage make_logo_image()
{
    const QImage shown = QImage::fromData(logo::shown_png(), "PNG");
    if (shown.isNull()) {
        throw std::runtime_error("The built-in logo is not a readable PNG image; rebuild the program from "
                                 "resources/logo.b64");
    }
    // A logo without transparent pixels would come back from PNG without its alpha channel.
    return shown.convertToFormat(QImage::Format_ARGB32);
}
