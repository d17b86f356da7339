// The window thread's cost of a clock tick at the second offers alert: one offer against 20,000
// just collected that start at the same minute, the median of 10 alert seconds each, and the
// growth of the resident size over them (goal: at most 10 ms more for 20,000). Then, against a
// table of 100,000 rows, a tick in which an offer of the shopper's list that the table does not
// hold alerts, beside a quiet tick, shown and hidden (goal: a tick's window-thread stretch within
// a frame, a quiet one well under 1 ms).
#include "bench/MemoryProbe.h"
#include "bench/WindowBenchmark.h"
#include "reminder/Clock.h"
#include "shopperlist/ShopperList.h"
#include "ui/ItemGrid.h"
#include "ui/ItemTableModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Ticks
{
    double medianMs;
    double grownMb;
    int alerted;
};

// Ten alert seconds a minute apart; before each, a collection writes `rows` offers starting five
// minutes later. Each second's ticks until its offers have alerted count as one: the slowest of
// them is what the window feels.
Ticks measureTicks(MainWindow &window, FixedClock &clock, int rows)
{
    ItemTable &table = window.itemTable();
    int alerted = 0;
    const auto connection = QObject::connect(
        &window, &MainWindow::alerted, [&](const QByteArrayList &times) { alerted += int(times.size()); });
    const double before = residentMb();
    std::vector<double> ms;
    for (int run = 0; run < 10; ++run) {
        const QTime second = clock.now().time().addSecs(60);
        clock.set(QDateTime(clock.now().date(), second));
        const QByteArray start = second.addSecs(300).toString("H:mm").toLatin1();
        table.setRowCount(1);
        for (int i = 0; i < rows; ++i) {
            table.insertRow(start, i + 1);
            table.setCell(i + 1, 1, QByteArray::number(i));
        }
        // The grid takes in the new rows first: its cost is not the tick's.
        while (window.grid()->itemModel()->hasPendingChanges())
            QCoreApplication::processEvents();
        const int expected = alerted + rows;
        double slowest = 0;
        for (int tick = 0; tick < 2 && alerted < expected; ++tick) {
            QElapsedTimer timer;
            timer.start();
            window.onClockTick();
            QCoreApplication::processEvents();
            slowest = std::max(slowest, timer.nsecsElapsed() / 1e6);
        }
        ms.push_back(slowest);
    }
    QObject::disconnect(connection);
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], residentMb() - before, alerted};
}

constexpr int ListedRuns = 10;

double tickMs(MainWindow &window, FixedClock &clock, const QDateTime &now)
{
    clock.set(now);
    QElapsedTimer timer;
    timer.start();
    window.onClockTick();
    QCoreApplication::processEvents();
    return timer.nsecsElapsed() / 1e6;
}

double median(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

struct ListedTicks
{
    double dueMs, quietMs;
};

// The list's chosen offers the table does not hold, one starting every minute from 10:00.
std::vector<ShopperList::Entry> listedOffers(const QDateTime &ten)
{
    std::vector<ShopperList::Entry> entries;
    for (int i = 0; i < 2 * ListedRuns; ++i) {
        const QDateTime start = ten.addSecs(60 * i);
        entries.push_back({"http://listed.example/" + QByteArray::number(i) + ".htm",
                           "n",
                           start.time().toString("H:mm").toLatin1(),
                           {},
                           start.toSecsSinceEpoch(),
                           true});
    }
    return entries;
}

// 100,000 offers starting from 12:00 to 23:59, as many each minute.
void fillTable(MainWindow &window)
{
    ItemTable &table = window.itemTable();
    table.setRowCount(1);
    for (int i = 1; i <= 100000; ++i) {
        const int minute = 12 * 60 + i % (12 * 60);
        table.insertRow(QTime(minute / 60, minute % 60).toString("H:mm").toLatin1(), i);
        table.setCell(i, Column::Name, QByteArray::number(i));
        table.setCell(i, Column::ItemUrl, "http://item.example/" + QByteArray::number(i) + ".htm");
    }
    while (window.grid()->itemModel()->hasPendingChanges())
        QCoreApplication::processEvents();
}

// The alert seconds of the list's offers from `first` on, each followed half a minute later by a
// quiet second.
ListedTicks measureListedTicks(MainWindow &window, FixedClock &clock, const QDateTime &ten, int first)
{
    std::vector<double> due, quiet;
    for (int i = first; i < first + ListedRuns; ++i) {
        const QDateTime alertSecond = ten.addSecs(60 * i - 300);
        due.push_back(tickMs(window, clock, alertSecond));
        quiet.push_back(tickMs(window, clock, alertSecond.addSecs(30)));
    }
    return {median(due), median(quiet)};
}

} // namespace

int main(int argc, char *argv[])
{
    OfflineWindowBenchmark bench(argc, argv);
    MainWindow &window = bench.window;
    FixedClock clock(QDateTime(QDate(2014, 6, 6), QTime(9, 0)));
    window.setClock(clock);
    window.findChild<QTimer *>(QString::fromUtf8("时钟1"))->stop();
    window.onClockTick();

    measureTicks(window, clock, 1); // the first alert starts the media stack
    const Ticks one = measureTicks(window, clock, 1);
    const Ticks many = measureTicks(window, clock, 20000);
    std::printf("tick with 1 alerting offer:      %8.2f ms (median of 10 seconds), %+6.1f MB, %d alerts\n",
                one.medianMs, one.grownMb, one.alerted);
    std::printf("tick with 20,000 alerting offers: %8.2f ms (median of 10 seconds), %+6.1f MB, %d alerts\n",
                many.medianMs, many.grownMb, many.alerted);
    std::printf("difference %.2f ms (goal: under 10 ms)\n", many.medianMs - one.medianMs);

    const QTemporaryDir dir;
    const QString listPath = dir.filePath(QStringLiteral("list.json"));
    fillTable(window);
    const QDateTime ten(clock.now().date(), QTime(10, 0));
    QFile file(listPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(ShopperList::serialize(listedOffers(ten))) < 0)
        return 1;
    file.close();
    window.keepListIn(listPath);
    int alerted = 0;
    QObject::connect(&window, &MainWindow::alerted,
                     [&](const QByteArrayList &times) { alerted += int(times.size()); });
    const ListedTicks shown = measureListedTicks(window, clock, ten, 0);
    window.hide();
    QCoreApplication::processEvents();
    const ListedTicks hidden = measureListedTicks(window, clock, ten, ListedRuns);
    std::printf(
        "100,000 rows and a list of %d chosen offers the table does not hold (%d alerts), median of %d:\n",
        2 * ListedRuns, alerted, ListedRuns);
    std::printf(
        "  tick in which a listed offer alerts: %6.2f ms shown, %6.2f ms hidden (goal: within a 16 ms "
        "frame)\n",
        shown.dueMs, hidden.dueMs);
    std::printf(
        "  quiet tick:                          %6.2f ms shown, %6.2f ms hidden (goal: well under 1 ms)\n",
        shown.quietMs, hidden.quietMs);
    return 0;
}
