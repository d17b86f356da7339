// The program's window with one kind of job running. It says "started" once the job is under way
// (the zero-stock filter: once its message box is up), and closes the window when a line comes on
// stdin. test_exit starts it and measures how long the process takes to end after the close.
#include "collect/FeedTable.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

bool messageBoxShown()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox *>(widget) && widget->isVisible())
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QByteArray job = argv[1];
    const QByteArray address = argv[2]; // a server that never answers

    auto feeds = std::make_unique<FeedTable>();
    {
        MainWindow window(*feeds, {address, "https://info.example/"});
        ItemTable &table = window.itemTable();
        if (job == "refresh") {
            table.insertRow("10:00", 1);
            table.setCell(1, 7, address);
        }
        const char *button = job == "collect" ? "按钮刷新" : job == "refresh" ? "按钮刷新库存" : "按钮过滤";
        window.show();
        QTimer::singleShot(0, &window, [&window, button] {
            window.findChild<QPushButton *>(QString::fromUtf8(button))->click();
        });
        // The filter's box comes from its job thread; the fetches are watched from test_exit.
        QTimer started;
        QObject::connect(&started, &QTimer::timeout, &window, [&started, job] {
            if (job != "filter" || messageBoxShown()) {
                started.stop();
                say("started");
            }
        });
        started.start(10);
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, &window, [&window, &input] {
            input.setEnabled(false);
            say("closing");
            window.close();
        });
        app.exec();
    }
    feeds.reset();
    return 0;
}
