// How smoothly the window thread runs while a collection of 10,000 offers fills the grid from
// the sample marketplace: the longest gap between ticks of a 10 ms timer (goal: 30 ms or less),
// once on the machine as it is and once with every core kept busy by a process of ours.
#include "BenchSupport.h"
#include "bench/WindowBenchmark.h"
#include "collect/FeedTable.h"
#include "ui/ItemGrid.h"
#include "ui/ItemTableModel.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Gaps
{
    int rows = 0;
    double seconds = 0;
    std::vector<qint64> gaps;
};

Gaps collectOnce(QApplication &app, const QByteArray &indexUrl)
{
    FeedTable feeds;
    MainWindow window(feeds, {indexUrl, "https://velmo.example/"});
    window.show();

    Gaps result;
    QElapsedTimer sinceTick;
    QElapsedTimer run;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        result.gaps.push_back(sinceTick.restart());
        if (window.jobs().pendingCount() == 0 && !window.grid()->itemModel()->hasPendingChanges())
            app.quit();
    });
    QTimer::singleShot(200, [&] {
        window.findChild<QPushButton *>(QString::fromUtf8("按钮刷新"))->click();
        run.start();
        sinceTick.start();
        ticker.start(10);
    });
    app.exec();
    result.seconds = run.elapsed() / 1000.0;
    result.rows = window.grid()->model()->rowCount();
    std::sort(result.gaps.begin(), result.gaps.end());
    return result;
}

void print(const char *title, const Gaps &run)
{
    const qint64 longest = run.gaps.empty() ? 0 : run.gaps.back();
    const qint64 p99 = run.gaps.empty() ? 0 : run.gaps[run.gaps.size() * 99 / 100];
    std::printf("%s\n", title);
    std::printf("  rows in the grid   %d\n", run.rows);
    std::printf("  collection         %.2f s\n", run.seconds);
    std::printf("  10 ms ticks        %zu\n", run.gaps.size());
    std::printf("  tick gap p99       %lld ms\n", static_cast<long long>(p99));
    std::printf("  longest tick gap   %lld ms (goal <= 30 ms)\n", static_cast<long long>(longest));
}

} // namespace

int main(int argc, char *argv[])
{
    MarketplaceProcess market; // before any thread starts
    if (!market.started()) {
        std::fprintf(stderr, "the sample marketplace did not start\n");
        return 1;
    }
    prepareWindowBenchmark();
    QApplication app(argc, argv);

    std::printf("offers served      %d\n", market.offerCount());
    const Gaps quiet = collectOnce(app, market.indexUrl());
    print("without added load", quiet);
    Gaps loaded;
    int busy = 0;
    {
        const MachineLoad load;
        busy = load.processes();
        loaded = collectOnce(app, market.indexUrl());
    }
    char title[80];
    std::snprintf(title, sizeof title, "with %d busy processes (one per core), normal priority", busy);
    print(title, loaded);
    return quiet.rows == market.offerCount() && loaded.rows == market.offerCount() ? 0 : 1;
}
