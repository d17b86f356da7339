// The restock watch of 1,000 offers in the real window (offscreen), against the sample
// marketplace served by a child process (its work is not counted). Each round reads the 1,000
// item pages. Three starts: the rows and the watch know every stock already (the usual round:
// nothing changed); the rows show no stock (the round writes 1,000 cells); the rows and the watch
// know no stock (1,000 cells and one alert naming every offer in stock). After the first round of
// each, nothing changes. Goals: the window thread works at most 1 ms a round; the process at most
// 2 % of one core on average, its CPU per round spread over the 30 s between rounds.
#include "BenchSupport.h"
#include "bench/WindowBenchmark.h"
#include "collect/FeedTable.h"
#include "core/ItemTable.h"
#include "maintain/RestockWatch.h"
#include "tools/sample-marketplace/SampleCatalog.h"
#include "ui/ItemGrid.h"
#include "ui/ItemTableModel.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Runs the window's event loop until `done` holds, looking every 20 ms.
template <typename Done> void runUntil(Done done)
{
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    look.start(20);
    if (!done())
        loop.exec();
}

constexpr int Watched = 1000;
constexpr int SteadyRounds = 3;

struct Round
{
    double wall = 0;
    double processCpu = 0;
    double windowCpu = 0; // above the idle window's own rate
};

// The window thread's CPU per second of wall time while it only ticks its clock.
double idleWindowRate()
{
    const double cpu = threadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    runUntil([&] { return wall.elapsed() >= 2000; });
    return (threadCpuSeconds() - cpu) / (wall.nsecsElapsed() / 1e9);
}

// A round is seen to end by the stock it writes back into the first row, where a mark stands
// that no item page shows.
const QString Unread = QStringLiteral("?");

Round runRound(QApplication &app, MainWindow &window, double idleRate)
{
    RestockWatch &watch = window.restockWatch();
    const QAbstractItemModel *model = window.grid()->model();
    window.itemTable().setCell(1, Column::Stock, Unread.toLatin1());
    runUntil([&] { return model->index(0, Column::Stock).data().toString() == Unread; });
    const double process = processCpuSeconds();
    const double thread = threadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    watch.roundNow();
    // Then what the round queued for the window: the stock cells written, the alert.
    runUntil([&] {
        return model->index(0, Column::Stock).data().toString() != Unread &&
               !window.grid()->itemModel()->hasPendingChanges();
    });
    app.processEvents();
    Round round;
    round.wall = wall.nsecsElapsed() / 1e9;
    round.processCpu = processCpuSeconds() - process;
    round.windowCpu = std::max(0.0, threadCpuSeconds() - thread - idleRate * round.wall);
    return round;
}

double shareOfCore(const Round &round)
{
    return round.processCpu / (RestockWatch::DefaultInterval.count() / 1000.0);
}

void print(const char *what, const Round &round)
{
    std::printf("%-44s %6.2f s %10.3f ms %10.1f ms %8.2f %%\n", what, round.wall, round.windowCpu * 1000,
                round.processCpu * 1000, 100 * shareOfCore(round));
}

struct Start
{
    const char *name;
    bool rowsKnow;
    bool watchKnows;
};

// A window of `Watched` offers of the marketplace, all watched; its first round and the median
// of the next ones. Returns the worst round.
Round watchInWindow(QApplication &app, const MarketplaceProcess &market, const Start &start)
{
    FeedTable feeds;
    MainWindow window(feeds, {market.indexUrl(), "https://velmo.example/"});
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "the window was not shown\n");
    MarketplaceOptions options;
    options.feeds = MarketplaceProcess::Feeds;
    options.pagesPerFeed = MarketplaceProcess::PagesPerFeed;
    options.offersPerPage = MarketplaceProcess::OffersPerPage;
    const SampleCatalog catalog(options);
    ItemTable &table = window.itemTable();
    table.writeHeader();
    const QByteArray base = market.indexUrl().chopped(1);
    for (int i = 0; i < Watched; ++i) {
        const SampleOffer offer = catalog.offer(i, base);
        const int row = table.rowCount();
        table.insertRow(offer.startTime, row);
        table.setCell(row, 1, offer.name);
        table.setCell(row, 2, offer.price);
        table.setCell(row, 5, start.rowsKnow ? offer.stock : QByteArray());
        table.setCell(row, 7, offer.itemUrl);
        window.restockWatch().watch(offer.itemUrl, start.watchKnows ? offer.stock : QByteArray());
    }
    runUntil([&] { return !window.grid()->itemModel()->hasPendingChanges(); });

    QSignalSpy alerts(&window, &MainWindow::restockAlerted);
    const double idleRate = idleWindowRate();
    const Round first = runRound(app, window, idleRate);
    std::vector<Round> later;
    for (int i = 0; i < SteadyRounds; ++i)
        later.push_back(runRound(app, window, idleRate));
    std::sort(later.begin(), later.end(),
              [](const Round &a, const Round &b) { return a.windowCpu < b.windowCpu; });
    std::printf("%s\n", start.name);
    print("  first round", first);
    print("  later rounds (median)", later[later.size() / 2]);
    if (!alerts.isEmpty())
        std::printf("  alerts: %lld, the first naming %lld offers\n", static_cast<long long>(alerts.size()),
                    static_cast<long long>(alerts.first().first().value<QByteArrayList>().size()));
    return std::max({first, later.back()}, [](const Round &a, const Round &b) {
        return a.windowCpu + a.processCpu < b.windowCpu + b.processCpu;
    });
}

} // namespace

int main(int argc, char **argv)
{
    MarketplaceProcess market;
    if (!market.started()) {
        std::fprintf(stderr, "the sample marketplace did not start\n");
        return 1;
    }
    prepareWindowBenchmark();
    QApplication app(argc, argv);
    std::printf("restock watch of %d offers, %d item pages in flight, a round every %lld s\n", Watched,
                RestockWatch::PagesInFlight,
                static_cast<long long>(RestockWatch::DefaultInterval.count() / 1000));
    std::printf("%-44s %8s %13s %13s %10s\n", "", "wall", "window thread", "process CPU", "of a core");
    const Start starts[] = {{"stocks known: nothing changes", true, true},
                            {"rows without stock: 1,000 cells written", false, true},
                            {"nothing known: 1,000 cells and an alert", false, false}};
    double usual = 0, worstWindow = 0, worstShare = 0;
    for (const Start &start : starts) {
        const Round worst = watchInWindow(app, market, start);
        if (&start == &starts[0])
            usual = worst.windowCpu;
        worstWindow = std::max(worstWindow, worst.windowCpu);
        worstShare = std::max(worstShare, shareOfCore(worst));
    }
    std::printf(
        "goals: the usual round costs the window thread <= 1 ms: %s (%.3f ms; at most %.3f ms in a round "
        "that rewrites every stock and alerts); process <= 2 %% of a core: %s (at most %.2f %%)\n",
        usual <= 0.001 ? "met" : "NOT met", usual * 1000, worstWindow * 1000,
        worstShare <= 0.02 ? "met" : "NOT met", 100 * worstShare);
    return 0;
}
