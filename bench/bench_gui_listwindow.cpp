// What one second's countdown update of 我的清单 costs the window thread with 1,000 entries (the
// list's bound): the tick and the repaint it asks for, on the program's own window and list (goal:
// 1 ms or less), once with the entries to come and once in the seconds a start passes, which move
// the started entries below.
#include "BenchSupport.h"
#include "bench/WindowBenchmark.h"
#include "core/Gbk.h"
#include "reminder/Clock.h"
#include "shopperlist/ShopperList.h"
#include "ui/ShopperListModel.h"
#include "ui/ShopperListWindow.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr int Entries = ShopperList::MaxEntries;
constexpr int Ticks = 600;

std::vector<ShopperList::Entry> entries(const QDateTime &now)
{
    std::vector<ShopperList::Entry> list;
    for (int i = 0; i < Entries; ++i) {
        // Starts spread over the rest of the day, many sharing a minute, as a busy day has them.
        const QTime time = now.time().addSecs(60 * (1 + i % 600));
        ShopperList::Entry entry;
        entry.address = "https://item.example/" + QByteArray::number(i) + ".htm";
        entry.name = unicodeToGbk(QStringLiteral("限时秒杀商品第 %1 号 加长的名字以便占满名称列").arg(i));
        entry.time = time.toString(QStringLiteral("H:mm")).toLatin1();
        entry.start = QDateTime(now.date(), QTime(time.hour(), time.minute())).toSecsSinceEpoch();
        entry.price = "9.90";
        entry.stock = QByteArray::number(i);
        entry.chosen = true;
        list.push_back(entry);
    }
    return list;
}

struct Costs
{
    std::vector<double> countdown; // microseconds of the ticks that only count down
    std::vector<double> starts;    // those of the ticks in whose second entries start
};

// Counts the paints of the list's grid.
struct Paints : QObject
{
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

// The window thread's time for each tick: the tick, the layout a move asks for and the repaints it
// leads to, until the events it left are all handled.
Costs measure(QApplication &app, ShopperListWindow &window, FixedClock &clock, int ticks)
{
    Paints paints;
    window.view()->viewport()->installEventFilter(&paints);
    Costs costs;
    for (int i = 0; i < ticks; ++i) {
        clock.set(clock.now().addSecs(1));
        const int paintedBefore = paints.count;
        const double before = threadCpuSeconds();
        window.tick();
        int painted = 0;
        do {
            painted = paints.count;
            app.processEvents();
        } while (paints.count != painted || painted == paintedBefore);
        const double cost = (threadCpuSeconds() - before) * 1e6;
        (clock.now().time().second() == 0 ? costs.starts : costs.countdown).push_back(cost);
    }
    window.view()->viewport()->removeEventFilter(&paints);
    std::sort(costs.countdown.begin(), costs.countdown.end());
    std::sort(costs.starts.begin(), costs.starts.end());
    return costs;
}

void print(const char *title, const std::vector<double> &costs)
{
    if (costs.empty())
        return;
    std::printf("%s (%zu ticks)\n", title, costs.size());
    std::printf("  median  %.3f ms (goal <= 1 ms)\n", costs[costs.size() / 2] / 1000);
    std::printf("  longest %.3f ms (goal <= 1 ms)\n", costs.back() / 1000);
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir folder;
    OfflineWindowBenchmark bench(argc, argv);
    const QDateTime now(QDate::currentDate(), QTime(8, 0, 0));
    FixedClock clock(now);
    bench.window.setClock(clock);
    const QString path = folder.filePath("list.json");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(ShopperList::serialize(entries(now))) < 0)
        return 1;
    file.close();
    bench.window.keepListIn(path);
    ShopperListWindow &window = *bench.window.listWindow();
    window.open();
    for (int i = 0; i < 20; ++i)
        bench.app.processEvents();

    double load[1] = {0};
    getloadavg(load, 1);
    std::printf("我的清单 with %d entries, one countdown update a second (machine load %.1f on %u cores)\n",
                int(window.model()->rowCount()), load[0], std::thread::hardware_concurrency());
    // From 8:00:50 the ticks pass the starts of 8:01 to 8:10, each moving 2 entries below.
    clock.set(QDateTime(now.date(), QTime(8, 0, 50)));
    const Costs costs = measure(bench.app, window, clock, Ticks);
    print("ticks that count down", costs.countdown);
    print("ticks in which entries start (they move below)", costs.starts);
    return 0;
}
