// The window thread's cost of a clock tick at the second an offer alerts: with one alerting
// row against 20,000 rows that start at the same minute, the median of 10 ticks each, and the
// growth of the resident size over those ticks (goal: at most 10 ms more for 20,000).
#include "bench/WindowBenchmark.h"
#include "collect/FeedTable.h"
#include "reminder/Clock.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double residentMb()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

struct Ticks
{
    double medianMs;
    double grownMb;
    int alerted;
};

Ticks measureTicks(MainWindow &window, int rows)
{
    ItemTable &table = window.itemTable();
    table.setRowCount(rows + 1);
    for (int row = 1; row <= rows; ++row)
        table.setCell(row, 0, "10:00");
    QCoreApplication::processEvents();
    int alerted = 0;
    const auto connection = QObject::connect(
        &window, &MainWindow::alerted, [&](const QByteArrayList &times) { alerted += int(times.size()); });
    const double before = residentMb();
    std::vector<double> ms;
    for (int tick = 0; tick < 10; ++tick) {
        QElapsedTimer timer;
        timer.start();
        window.onClockTick();
        QCoreApplication::processEvents();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    QObject::disconnect(connection);
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], residentMb() - before, alerted};
}

} // namespace

int main(int argc, char *argv[])
{
    prepareWindowBenchmark();
    QApplication app(argc, argv);
    FeedTable feeds;
    MainWindow window(feeds, {"http://127.0.0.1:9/", "https://velmo.example/"});
    const FixedClock clock(QDateTime(QDate(2014, 6, 6), QTime(9, 55)));
    window.setClock(clock);
    window.findChild<QTimer *>(QString::fromUtf8("时钟1"))->stop();
    window.show();

    measureTicks(window, 1); // the first alert starts the media stack
    const Ticks one = measureTicks(window, 1);
    const Ticks many = measureTicks(window, 20000);
    std::printf("tick with 1 alerting row:      %8.2f ms (median of 10), %+6.1f MB, %d alerting rows\n",
                one.medianMs, one.grownMb, one.alerted);
    std::printf("tick with 20,000 alerting rows: %8.2f ms (median of 10), %+6.1f MB, %d alerting rows\n",
                many.medianMs, many.grownMb, many.alerted);
    std::printf("difference %.2f ms (goal: under 10 ms)\n", many.medianMs - one.medianMs);
    return 0;
}
