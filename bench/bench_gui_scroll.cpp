// The grid at 100,000 rows. First the window's first frame, on its own: most of it is filling a
// fresh backing store as large as the window, at any number of rows. Then a job thread writes the
// rows as a collection does while the window takes them in: the longest stretch of window-thread
// work between ticks of a 10 ms timer (goal: 30 ms or less). Then the grid is scrolled from top
// to bottom page by page, each page painted at once (goal: 8 ms a page, half a 60 Hz frame).
// Last, what the window's model and view keep a row, measured as the heap a second grid over the
// same table takes, and the longest stretches while the full table is emptied for a second
// collection (goal: 5 ms or less): emptied alone, then cut to the header row, and both at once
// as 刷新 does.
#include "bench/BenchSupport.h"
#include "bench/WindowBenchmark.h"
#include "core/Gbk.h"
#include "ui/ItemGrid.h"
#include "ui/ItemTableModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int Rows = 100000;
constexpr std::size_t Pages = 1000;
constexpr qint64 SettleMs = 300;

void writeRows(ItemTable &table)
{
    table.writeHeader();
    for (int i = 0; i < Rows; ++i) {
        const int row = table.rowCount();
        table.insertRow(QByteArray::number(10 + i % 14) + ":00", row);
        table.setCell(row, 1, GBK("【整点秒杀】纯棉圆领短袖T恤 男款 夏季新品 ") + QByteArray::number(i));
        table.setCell(row, 2, GBK("￥1.00"));
        table.setCell(row, 3, GBK("天猫"));
        table.setCell(row, 4, i % 3 == 1 ? GBK("是") : QByteArray());
        table.setCell(row, 5, QByteArray::number(i % 200));
        table.setCell(row, 7, "http://item.example/item.htm?id=" + QByteArray::number(100000 + i));
        table.setCell(row, 8, "http://img.example/bao/uploaded/i4/" + QByteArray::number(i) + ".jpg");
        table.setCell(row, 10, GBK("￥59.00"));
    }
}

struct Intake
{
    double seconds = 0;
    qint64 longestGap = 0;
    qint64 p99Gap = 0;
    double windowCpu = 0;
    // The window thread's own work between two ticks: on a loaded machine the gaps also hold
    // the time the thread waited for a core.
    double longestCpuMs = 0;
};

// The table written on a job thread while the window runs, as during a collection.
template <typename Write> Intake takeIn(QApplication &app, MainWindow &window, Write write)
{
    ItemGrid *grid = window.grid();
    std::vector<qint64> gaps;
    QElapsedTimer sinceTick;
    QElapsedTimer run;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    std::atomic<bool> written{false};
    double lastCpu = threadCpuSeconds();
    double longestCpuMs = 0;
    // Work the window left for later, such as freeing the rows a change removed, counts too:
    // the ticks go on for a while after the last change is shown.
    QElapsedTimer sinceShown;
    double seconds = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        gaps.push_back(sinceTick.restart());
        const double cpu = threadCpuSeconds();
        longestCpuMs = std::max(longestCpuMs, (cpu - lastCpu) * 1000);
        lastCpu = cpu;
        if (!written || grid->itemModel()->hasPendingChanges()) {
            sinceShown.invalidate();
            return;
        }
        if (!sinceShown.isValid()) {
            sinceShown.start();
            seconds = run.elapsed() / 1000.0;
        }
        // exit(), not quit(): quit() closes the window.
        if (sinceShown.elapsed() >= SettleMs)
            app.exit(0);
    });
    std::thread writer;
    const double cpu = threadCpuSeconds();
    QTimer::singleShot(0, [&] {
        run.start();
        sinceTick.start();
        lastCpu = threadCpuSeconds();
        ticker.start(10);
        writer = std::thread([&] {
            write(window.itemTable());
            written = true;
        });
    });
    app.exec();
    writer.join();
    std::sort(gaps.begin(), gaps.end());
    return {seconds, gaps.empty() ? 0 : gaps.back(), gaps.empty() ? 0 : gaps[gaps.size() * 99 / 100],
            threadCpuSeconds() - cpu, longestCpuMs};
}

struct Scroll
{
    int pages = 0;
    double meanMs = 0;
    double medianMs = 0;
    double cpuMs = 0;
};

Scroll scrollDown(ItemGrid *grid)
{
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 1));
    grid->viewport()->repaint();
    QScrollBar *bar = grid->verticalScrollBar();
    std::vector<double> pageTimes;
    QElapsedTimer timer;
    QElapsedTimer part;
    timer.start();
    const double cpu = threadCpuSeconds();
    // A thousand pages from the top, out of 5,000: a page costs the same anywhere in the table.
    while (bar->value() < bar->maximum() && pageTimes.size() < Pages) {
        part.start();
        QTest::keyClick(grid, Qt::Key_PageDown);
        grid->viewport()->repaint();
        pageTimes.push_back(part.nsecsElapsed() / 1e6);
    }
    Scroll scroll;
    scroll.pages = int(pageTimes.size());
    if (scroll.pages == 0)
        return scroll;
    scroll.cpuMs = (threadCpuSeconds() - cpu) * 1000 / scroll.pages;
    scroll.meanMs = timer.nsecsElapsed() / 1e6 / scroll.pages;
    std::sort(pageTimes.begin(), pageTimes.end());
    scroll.medianMs = pageTimes[pageTimes.size() / 2];
    return scroll;
}

template <typename Work> double averageMs(int times, Work work)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < times; ++i)
        work(i);
    return timer.nsecsElapsed() / 1e6 / times;
}

// The heap a second grid over the same table takes once it shows every row: its model's rows
// and its view's sections (the texts themselves are shared with the table).
double gridBytesPerRow(ItemTable &table)
{
    const std::size_t before = mallinfo2().uordblks;
    ItemGrid grid(table);
    const std::size_t after = mallinfo2().uordblks;
    return double(after - before) / Rows;
}

} // namespace

int main(int argc, char *argv[])
{
    OfflineWindowBenchmark bench(argc, argv);
    QApplication &app = bench.app;
    MainWindow &window = bench.window;
    const FirstFrame frame = firstFrame();
    const Intake intake = takeIn(app, window, writeRows);
    ItemGrid *grid = window.grid();
    const Scroll scroll = scrollDown(grid);

    // The parts of a page: painting the cells, the row header and the scroll bar, moving the
    // cursor a page.
    const double paint = averageMs(200, [grid](int) { grid->viewport()->repaint(); });
    const double header = averageMs(200, [grid](int) { grid->verticalHeader()->viewport()->repaint(); });
    const double bar = averageMs(200, [grid](int) { grid->verticalScrollBar()->repaint(); });
    const double keys =
        averageMs(200, [grid](int i) { QTest::keyClick(grid, i % 2 ? Qt::Key_PageDown : Qt::Key_PageUp); });
    const double bytesPerRow = gridBytesPerRow(window.itemTable());
    const int rowsShown = grid->model()->rowCount();
    // The start of a second collection: every cell of the full table emptied at once. The window's
    // grid must show it: the second grid above was a reader of the table's log beside it.
    int resetsShown = 0;
    QObject::connect(grid->itemModel(), &ItemTableModel::tableReset, [&resetsShown] { ++resetsShown; });
    const Intake reset = takeIn(app, window, [](ItemTable &table) { table.resetTable(); });
    const bool resetShown = resetsShown == 1 && grid->model()->index(0, 1).data().toString().isEmpty();
    const Intake cut = takeIn(app, window, [](ItemTable &table) { table.setRowCount(1); });
    // 刷新 does both in one step, on a table full again.
    takeIn(app, window, writeRows);
    const Intake refresh = takeIn(app, window, [](ItemTable &table) {
        table.resetTable();
        table.setRowCount(1);
    });
    const bool refreshShown = resetsShown == 2 && grid->model()->rowCount() == 0;

    std::printf("platform                 %s, scale %.2g\n", qPrintable(QGuiApplication::platformName()),
                grid->devicePixelRatioF());
    std::printf("rows                     %d\n", rowsShown);
    std::printf("first frame              %.1f ms, window thread %.1f ms CPU (not part of the intake)\n",
                frame.ms, frame.cpuMs);
    std::printf("intake while written     %.2f s, window thread %.2f s CPU\n", intake.seconds,
                intake.windowCpu);
    std::printf("  tick gap p99           %lld ms\n", static_cast<long long>(intake.p99Gap));
    std::printf("  longest tick gap       %lld ms\n", static_cast<long long>(intake.longestGap));
    std::printf("  longest stretch        %.1f ms of window-thread CPU between ticks (goal <= 30 ms)\n",
                intake.longestCpuMs);
    std::printf("pages scrolled           %d\n", scroll.pages);
    std::printf("scroll, per page         %.3f ms mean (goal <= 8 ms), %.3f ms median, %.3f ms CPU\n",
                scroll.meanMs, scroll.medianMs, scroll.cpuMs);
    std::printf("  cells painted          %.3f ms a page\n", paint);
    std::printf("  row header painted     %.3f ms a page\n", header);
    std::printf("  scroll bar painted     %.3f ms a page\n", bar);
    std::printf("  cursor moved           %.3f ms a page, without painting\n", keys);
    std::printf("reset of a full table    longest stretch %.1f ms of window-thread CPU (goal <= 5 ms)%s\n",
                reset.longestCpuMs, resetShown ? "" : ", NOT SHOWN by the grid");
    std::printf("  then cut to the header longest stretch %.1f ms of window-thread CPU (goal <= 5 ms)\n",
                cut.longestCpuMs);
    std::printf("  both at once, as 刷新  longest stretch %.1f ms of window-thread CPU (goal <= 5 ms)%s\n",
                refresh.longestCpuMs, refreshShown ? "" : ", NOT SHOWN by the grid");
    std::printf("grid's own bytes a row   %.0f (model and view, texts shared with the table)\n", bytesPerRow);
    return rowsShown == Rows && resetShown && refreshShown ? 0 : 1;
}
