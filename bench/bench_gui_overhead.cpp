// What the window adds to a collection: the same 10,000 offers collected twice from the sample
// marketplace (served by a child process, so its work is not counted), once into a table with
// no window and once into the real window (offscreen), with the CPU time of each. Goal: the
// window's extra CPU is at most 0.25 times the headless collection's.
#include "BenchSupport.h"
#include "bench/QuietWindow.h"
#include "bench/WindowBenchmark.h"
#include "collect/CollectJob.h"
#include "collect/FeedTable.h"
#include "core/CancelToken.h"
#include "core/ItemTable.h"
#include "core/WindowPort.h"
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

constexpr int Rounds = 3;

struct Run
{
    double cpu = 0;
    double wall = 0;
    int rows = 0;
    double windowThreadCpu = 0;
};

Run median(std::vector<Run> runs)
{
    std::sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) { return a.cpu < b.cpu; });
    return runs[runs.size() / 2];
}

Run headless(const QByteArray &indexUrl)
{
    ItemTable table;
    FeedTable feeds;
    QuietWindow window;
    const CancelToken cancel;
    const double cpu = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    CollectJob(table, feeds, window, cancel, indexUrl).run();
    return {processCpuSeconds() - cpu, wall.nsecsElapsed() / 1e9, table.rowCount() - 1};
}

Run intoWindow(QApplication &app, const QByteArray &indexUrl)
{
    FeedTable feeds;
    MainWindow window(feeds, {indexUrl, "https://velmo.example/"});
    window.show();
    Run run;
    double cpu = 0;
    double threadCpu = 0;
    QElapsedTimer wall;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (window.jobs().pendingCount() == 0 && !window.grid()->itemModel()->hasPendingChanges())
            app.quit();
    });
    QTimer::singleShot(200, [&] {
        cpu = processCpuSeconds();
        threadCpu = threadCpuSeconds();
        wall.start();
        window.findChild<QPushButton *>(QString::fromUtf8("按钮刷新"))->click();
        poll.start(5);
    });
    app.exec();
    run.cpu = processCpuSeconds() - cpu;
    run.windowThreadCpu = threadCpuSeconds() - threadCpu;
    run.wall = wall.nsecsElapsed() / 1e9;
    run.rows = window.grid()->model()->rowCount();
    return run;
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

    headless(market.indexUrl()); // warms the server and both clients alike
    // Alternating rounds: each collection leaves 20,000 closed connections behind, and later
    // ones pay more for their connects, so neither side may run all its rounds last.
    std::vector<Run> bareRuns;
    std::vector<Run> shownRuns;
    for (int round = 0; round < Rounds; ++round) {
        bareRuns.push_back(headless(market.indexUrl()));
        shownRuns.push_back(intoWindow(app, market.indexUrl()));
    }
    const Run bare = median(bareRuns);
    const Run shown = median(shownRuns);
    const double extra = shown.cpu - bare.cpu;
    std::printf("offers served               %d\n", market.offerCount());
    std::printf("median of %d rounds each\n", Rounds);
    std::printf("headless collection         %d rows, %.2f s CPU, %.2f s\n", bare.rows, bare.cpu, bare.wall);
    std::printf("collection into the window  %d rows, %.2f s CPU, %.2f s\n", shown.rows, shown.cpu,
                shown.wall);
    std::printf("  on the window thread    %.2f s CPU\n", shown.windowThreadCpu);
    std::printf("ratio window/headless CPU   %.3f\n", shown.cpu / bare.cpu);
    std::printf("window's extra CPU          %.2f s = %.3f x headless (goal <= 0.25), %.0f us a row\n", extra,
                extra / bare.cpu, shown.rows ? extra / shown.rows * 1e6 : 0.0);
    return bare.rows == market.offerCount() && shown.rows == market.offerCount() ? 0 : 1;
}
