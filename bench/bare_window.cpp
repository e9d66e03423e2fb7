// The yardstick of startup_bench: a bare Qt Widgets window of the given size and nothing else,
// so that what a program does before its own window shows stands out against it.
// Usage: bare_window WIDTH HEIGHT

#include <QApplication>
#include <QString>
#include <QWidget>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    bool width_read = false;
    bool height_read = false;
    const int width = argc == 3 ? QString(argv[1]).toInt(&width_read) : 0;
    const int height = argc == 3 ? QString(argv[2]).toInt(&height_read) : 0;
    if (!width_read || !height_read || width <= 0 || height <= 0) {
        std::fprintf(stderr, "usage: bare_window WIDTH HEIGHT (the window's size in pixels, both positive)\n");
        return 2;
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.setFixedSize(width, height);
    window.show();
    return QApplication::exec();
}
