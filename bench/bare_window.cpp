// The yardsticks of startup_bench: a bare Qt Widgets window of the given size and nothing else, so
// that what a program does before its own window shows stands out against it; with --text, the
// same window holding one line of text in the program's font, so that what loading the system's
// fonts costs is told apart from the rest.
// Usage: bare_window WIDTH HEIGHT [--text]

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <cstdio>

namespace {

const QString TEXT_OPTION = QStringLiteral("--text");

}

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    bool width_read = false;
    bool height_read = false;
    const bool sized = argc == 3 || (argc == 4 && TEXT_OPTION == QString(argv[3]));
    const int width = sized ? QString(argv[1]).toInt(&width_read) : 0;
    const int height = sized ? QString(argv[2]).toInt(&height_read) : 0;
    if (!width_read || !height_read || width <= 0 || height <= 0) {
        std::fprintf(stderr,
            "usage: bare_window WIDTH HEIGHT [--text] (the window's size in pixels, both positive; --text shows "
            "one line in the program's font)\n");
        return 2;
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.setFixedSize(width, height);
    if (argc == 4) {
        auto* line = new QLabel(QStringLiteral("Tesmar Connect 2.0"), &window);
        line->setFont(QFont(QStringLiteral("Helvetica"), 10));
        line->move(10, 10);
    }
    window.show();
    return QApplication::exec();
}
