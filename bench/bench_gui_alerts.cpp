// The window thread's cost of a clock tick at the second offers alert: one offer against 20,000
// just collected that start at the same minute, the median of 10 alert seconds each, and the
// growth of the resident size over them (goal: at most 10 ms more for 20,000).
#include "bench/MemoryProbe.h"
#include "bench/WindowBenchmark.h"
#include "reminder/Clock.h"
#include "ui/ItemGrid.h"
#include "ui/ItemTableModel.h"

#include <QApplication>
#include <QElapsedTimer>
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
    return 0;
}
