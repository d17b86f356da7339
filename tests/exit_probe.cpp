// The program's window with one kind of job running, closed from inside after a moment.
// test_exit starts it and measures how long the process takes to end after the close.
#include "collect/FeedTable.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <memory>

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
        QTimer::singleShot(100, &window, [&window, button] {
            window.findChild<QPushButton *>(QString::fromUtf8(button))->click();
        });
        QTimer::singleShot(600, &window, [&window] {
            std::printf("closing\n");
            std::fflush(stdout);
            window.close();
        });
        app.exec();
    }
    feeds.reset();
    return 0;
}
