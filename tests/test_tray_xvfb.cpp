// A window with a TrayControl, driven by lines on stdin, for the tray test under Xvfb:
// "minimise", "move <x> <y>", "quit". Exits 77 when the display has no notification area.
#include "ui/TrayControl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QElapsedTimer waited;
    waited.start();
    while (!QSystemTrayIcon::isSystemTrayAvailable() && waited.elapsed() < 5000)
        QTest::qWait(100);
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return 77;

    QWidget window;
    window.setWindowTitle(QStringLiteral("TessarineTrayProbe"));
    window.setFixedSize(300, 200);
    QPixmap picture(128, 128);
    picture.fill(Qt::darkRed);
    window.setWindowIcon(QIcon(picture));
    TrayControl tray(&window, window.windowIcon());
    window.move(0, 0);
    window.show();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[256];
        const ssize_t n = read(STDIN_FILENO, line, sizeof line - 1);
        if (n <= 0) {
            app.quit();
            return;
        }
        line[n] = 0;
        int x = 0, y = 0;
        if (qstrncmp(line, "minimise", 8) == 0)
            window.showMinimized();
        else if (std::sscanf(line, "move %d %d", &x, &y) == 2)
            window.move(x, y);
        else if (qstrncmp(line, "quit", 4) == 0)
            app.quit();
    });
    return app.exec();
}
