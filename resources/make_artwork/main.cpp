// make_artwork OUTPUT_FOLDER [PREVIEW_FOLDER]
// Draws the icon and the logo and writes them as icon.b64 and logo.b64 into OUTPUT_FOLDER; with
// PREVIEW_FOLDER, also the plain image files there, for a person to look at.

#include "resources/make_artwork/ico_writer.h"
#include "resources/make_artwork/logo_drawing.h"
#include "resources/make_artwork/png_bytes.h"
#include "resources/make_artwork/t_mark.h"

#include <QDir>
#include <QFile>

#include <array>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::array ICON_SIZES{16, 24, 32, 48, 64, 72, 96, 128, PNG_ENTRY_SIZE};

void write_file(const QDir& folder, const QString& name, const QByteArray& bytes)
{
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        throw std::runtime_error(
            "Cannot write " + file.fileName().toStdString() + ": " + file.errorString().toStdString());
    }
}

// One line of standard base64, ended by a newline as a text file is.
QByteArray base64_line(const QByteArray& bytes) { return bytes.toBase64() + '\n'; }

void make_artwork(const QDir& output, const QDir* preview)
{
    std::vector<QImage> icons;
    for (const int size : ICON_SIZES) {
        icons.push_back(t_mark_image(size));
    }
    const QByteArray icon = ico_file(icons);
    const QByteArray logo = png_bytes(draw_logo());
    write_file(output, "icon.b64", base64_line(icon));
    write_file(output, "logo.b64", base64_line(logo));
    if (preview) {
        write_file(*preview, "icon.ico", icon);
        write_file(*preview, "logo.png", logo);
        for (const QImage& image : icons) {
            write_file(*preview, QStringLiteral("icon_%1.png").arg(image.width()), png_bytes(image));
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make_artwork OUTPUT_FOLDER [PREVIEW_FOLDER]\n");
        return 2;
    }
    try {
        const QDir output(QString::fromLocal8Bit(argv[1]));
        if (argc == 3) {
            const QDir preview(QString::fromLocal8Bit(argv[2]));
            make_artwork(output, &preview);
        } else {
            make_artwork(output, nullptr);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_artwork: %s\n", error.what());
        return 1;
    }
    return 0;
}
