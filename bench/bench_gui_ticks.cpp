// How smoothly the window thread runs while a collection of 10,000 offers fills the grid from
// the sample marketplace: the longest gap between ticks of a 10 ms timer (goal: 30 ms or less).
#include "collect/FeedTable.h"
#include "tools/sample-marketplace/SampleMarketplace.h"
#include "ui/ItemGrid.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
    QApplication app(argc, argv);

    MarketplaceOptions options;
    options.feeds = 20;
    options.pagesPerFeed = 10;
    options.offersPerPage = 50;
    SampleMarketplace marketplace(options);
    if (!marketplace.start()) {
        std::fprintf(stderr, "the sample marketplace did not start\n");
        return 1;
    }
    FeedTable feeds;
    MainWindow window(feeds, {marketplace.indexUrl(), "https://velmo.example/"});
    window.show();

    std::vector<qint64> gaps;
    QElapsedTimer sinceTick;
    QElapsedTimer run;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        gaps.push_back(sinceTick.restart());
        if (window.jobs().pendingCount() == 0)
            app.quit();
    });
    QTimer::singleShot(200, [&] {
        window.findChild<QPushButton *>(QString::fromUtf8("按钮刷新"))->click();
        run.start();
        sinceTick.start();
        ticker.start(10);
    });
    app.exec();
    const double seconds = run.elapsed() / 1000.0;
    QCoreApplication::processEvents();

    std::sort(gaps.begin(), gaps.end());
    const qint64 longest = gaps.empty() ? 0 : gaps.back();
    const qint64 p99 = gaps.empty() ? 0 : gaps[gaps.size() * 99 / 100];
    std::printf("offers served      %d\n", marketplace.offerCount());
    std::printf("rows in the grid   %d\n", window.grid()->model()->rowCount());
    std::printf("collection         %.2f s\n", seconds);
    std::printf("10 ms ticks        %zu\n", gaps.size());
    std::printf("tick gap p99       %lld ms\n", static_cast<long long>(p99));
    std::printf("longest tick gap   %lld ms (goal <= 30 ms)\n", static_cast<long long>(longest));
    return 0;
}
