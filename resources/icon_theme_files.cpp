// tesmar-icon-theme-files FOLDER NAME
// Writes each image of the program's built-in icon as FOLDER/<N>x<N>/apps/NAME.png, the layout of
// an icon theme, so the installed menu entry shows the same icon as the window.

#include "resources/artwork.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

namespace {

void write_png(const QImage& image, const QDir& folder, const QString& name)
{
    const QString size = QStringLiteral("%1x%1/apps").arg(image.width());
    if (!folder.mkpath(size))
        throw std::runtime_error("cannot make " + folder.filePath(size).toStdString());
    const QString path = folder.filePath(size + QLatin1Char('/') + name + QStringLiteral(".png"));
    if (!image.save(path, "PNG"))
        throw std::runtime_error("cannot write " + path.toStdString());
}

int write_icon_theme_files(const QDir& folder, const QString& name)
{
    QByteArray icon = decode_image(icon::image_base64);
    QBuffer buffer(&icon);
    QImageReader reader(&buffer, "ico");
    int written = 0;
    do {
        const QImage image = reader.read();
        if (image.isNull())
            throw std::runtime_error("the built-in icon cannot be read: " + reader.errorString().toStdString());
        write_png(image, folder, name);
        ++written;
    } while (reader.jumpToNextImage());
    return written;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: tesmar-icon-theme-files FOLDER NAME\n");
        return 2;
    }
    try {
        const int written
            = write_icon_theme_files(QDir(QString::fromLocal8Bit(argv[1])), QString::fromLocal8Bit(argv[2]));
        std::printf("%d icon sizes written\n", written);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tesmar-icon-theme-files: %s\n", error.what());
        return 1;
    }
    return 0;
}
