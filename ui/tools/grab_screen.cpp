// Saves the whole screen of the display in $DISPLAY as a PNG file.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kaviron_grab_screen OUT.png\n");
        return 2;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr || !screen->grabWindow(0).save(argv[1], "PNG")) {
        std::fprintf(stderr, "kaviron_grab_screen: cannot grab the screen into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
