// Build tool: the logo as the window shows it, made from the committed artwork.
// Usage: scale_logo LOGO_B64 OUTPUT_PNG

#include "resources/artwork.h"
#include "resources/logo_scaling.h"

#include <QFile>
#include <QImage>

#include <cstdio>
#include <exception>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: scale_logo LOGO_B64 OUTPUT_PNG\n");
        return 2;
    }
    QFile text(QString::fromLocal8Bit(argv[1]));
    if (!text.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "scale_logo: cannot read %s (%s); run resources/make_artwork.sh to make it\n", argv[1],
            qPrintable(text.errorString()));
        return 1;
    }
    try {
        const QImage full = QImage::fromData(decode_image(text.readAll().trimmed().constData()), "PNG");
        if (full.isNull()) {
            std::fprintf(
                stderr, "scale_logo: %s is not a PNG image in base64; run resources/make_artwork.sh\n", argv[1]);
            return 1;
        }
        if (!scale_logo(full).save(QString::fromLocal8Bit(argv[2]), "PNG")) {
            std::fprintf(stderr, "scale_logo: cannot write %s; check the build folder\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "scale_logo: %s\n", error.what());
        return 1;
    }
    return 0;
}
