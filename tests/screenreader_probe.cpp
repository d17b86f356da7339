// The program's window on the sample marketplace, for the screen-reader test: it reads the
// window through the accessibility bus like a screen reader and drives it like a user. Lines on
// stdin: "balloon" shows the reminder's balloon as an alert does, "quit" (or the end of input)
// ends the probe.
#include "collect/FeedTable.h"
#include "core/Gbk.h"
#include "tools/sample-marketplace/SampleMarketplace.h"
#include "ui/BalloonTip.h"
#include "ui/MainWindow.h"
#include "ui/ReminderText.h"

#include <QApplication>
#include <QScreen>
#include <QSocketNotifier>

#include <unistd.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    MarketplaceOptions options;
    options.feeds = 1;
    options.pagesPerFeed = 1;
    options.offersPerPage = 6;
    SampleMarketplace marketplace(options);
    if (!marketplace.start())
        return 1;
    FeedTable feeds;
    MainWindow window(feeds, {marketplace.indexUrl(), "https://velmo.example/"});
    window.show();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[256];
        const ssize_t n = read(STDIN_FILENO, line, sizeof line - 1);
        if (n <= 0 || qstrncmp(line, "quit", 4) == 0) {
            window.close();
            return;
        }
        if (qstrncmp(line, "balloon", 7) == 0) {
            const QRect screen = QGuiApplication::primaryScreen()->geometry();
            window.findChild<BalloonTip *>(QString::fromUtf8("气球提示框1"))
                ->showMessage(gbkToUnicode(ReminderText::balloon()),
                              QPoint(screen.width(), screen.height() - 20));
        }
    });
    return app.exec();
}
