// A window with a TrayControl, driven by lines on stdin, for the tray test under Xvfb:
// "minimise", "move <x> <y>", "sync" (answered by "synced" once the probe and the X server agree),
// "quit". While the icon's menu is open, a sync is answered with its entries' places ("entry <n>
// at <x> <y>") first. The menu's opening and closing ("menu shown", "menu hidden") and its
// requests ("list asked", "refresh asked", "stop asked") are printed; its 退出 ends the probe. Exits 3 when
// the display has no notification area.
#include "ui/TrayControl.h"

#include <QApplication>
#include <QMenu>
#include <QSocketNotifier>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The script starts the probe once the tray panel is up, but the panel may still be taking
    // the tray selection.
    if (!QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000))
        return 3;

    QWidget window;
    window.setWindowTitle(QStringLiteral("TessarineTrayProbe"));
    window.setFixedSize(300, 200);
    QPixmap picture(128, 128);
    picture.fill(Qt::darkRed);
    window.setWindowIcon(QIcon(picture));
    TrayControl tray(&window, window.windowIcon());
    window.move(0, 0);
    window.show();
    const auto say = [](const char *line) {
        std::printf("%s\n", line);
        std::fflush(stdout);
    };
    QObject::connect(tray.menu(), &QMenu::aboutToShow, [&] { say("menu shown"); });
    QObject::connect(tray.menu(), &QMenu::aboutToHide, [&] { say("menu hidden"); });
    QObject::connect(&tray, &TrayControl::listAsked, [&] { say("list asked"); });
    QObject::connect(&tray, &TrayControl::refreshAsked, [&] { say("refresh asked"); });
    QObject::connect(&tray, &TrayControl::stopAsked, [&] { say("stop asked"); });
    QObject::connect(&tray, &TrayControl::quitAsked, &app, &QApplication::quit);

    const auto handle = [&](const QByteArray &line) {
        int x = 0, y = 0;
        if (line == "minimise")
            window.showMinimized();
        else if (std::sscanf(line.constData(), "move %d %d", &x, &y) == 2)
            window.move(x, y);
        else if (line == "sync") {
            QGuiApplication::sync();
            // An open menu tells where its entries are, so that they can be clicked.
            int entry = 0;
            for (QAction *action : tray.menu()->isVisible() ? tray.menu()->actions() : QList<QAction *>()) {
                if (action->isSeparator())
                    continue;
                const QPoint at = tray.menu()->mapToGlobal(tray.menu()->actionGeometry(action).center());
                std::printf("entry %d at %d %d\n", ++entry, at.x(), at.y());
            }
            say("synced");
        } else if (line == "quit")
            app.quit();
    };

    // Commands sent in quick succession arrive in one read: every whole line is handled.
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[256];
        const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(chunk, n);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            handle(line);
        }
    });
    return app.exec();
}
