// Scrolling a grid of 100,000 rows from top to bottom page by page, each page painted at once
// (goal: 2 ms or less a page). Also shows how long the window takes to take in the rows.
#include "bench/WindowBenchmark.h"
#include "collect/FeedTable.h"
#include "core/Gbk.h"
#include "ui/ItemGrid.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

int main(int argc, char *argv[])
{
    prepareWindowBenchmark();
    QApplication app(argc, argv);
    constexpr int Rows = 100000;

    FeedTable feeds;
    MainWindow window(feeds, {"http://127.0.0.1:9/", "https://velmo.example/"});
    window.show();
    ItemTable &table = window.itemTable();
    std::thread writer([&table] {
        table.writeHeader();
        for (int i = 0; i < Rows; ++i) {
            const int row = table.rowCount();
            table.insertRow(QByteArray::number(10 + i % 14) + ":00", row);
            table.setCell(row, 1, GBK("【整点秒杀】纯棉圆领短袖T恤 男款 夏季新品 ") + QByteArray::number(i));
            table.setCell(row, 2, GBK("￥1.00"));
            table.setCell(row, 3, GBK("天猫"));
            table.setCell(row, 4, i % 3 == 1 ? GBK("是") : QByteArray());
            table.setCell(row, 5, QByteArray::number(i % 200));
        }
    });
    writer.join();
    ItemGrid *grid = window.grid();
    QElapsedTimer timer;
    timer.start();
    while (grid->model()->rowCount() < Rows)
        QCoreApplication::processEvents();
    const double takeIn = timer.nsecsElapsed() / 1e6;

    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 1));
    grid->viewport()->repaint();
    QScrollBar *bar = grid->verticalScrollBar();
    int pages = 0;
    QElapsedTimer part;
    qint64 keyNs = 0;
    std::vector<double> pageTimes;
    timer.restart();
    while (bar->value() < bar->maximum()) {
        part.start();
        QTest::keyClick(grid, Qt::Key_PageDown);
        keyNs += part.nsecsElapsed();
        grid->viewport()->repaint();
        pageTimes.push_back(part.nsecsElapsed() / 1e6);
        ++pages;
    }
    const double scroll = timer.nsecsElapsed() / 1e6;
    std::sort(pageTimes.begin(), pageTimes.end());
    const double median = pageTimes.empty() ? 0.0 : pageTimes[pageTimes.size() / 2];

    // The two parts of a page: painting the cells, and moving the cursor a page.
    timer.restart();
    for (int i = 0; i < 200; ++i)
        grid->viewport()->repaint();
    const double paint = timer.nsecsElapsed() / 1e6 / 200;
    timer.restart();
    for (int i = 0; i < 200; ++i)
        QTest::keyClick(grid, i % 2 ? Qt::Key_PageDown : Qt::Key_PageUp);
    const double keys = timer.nsecsElapsed() / 1e6 / 200;
    timer.restart();
    for (int i = 0; i < 200; ++i)
        grid->verticalHeader()->viewport()->repaint();
    const double header = timer.nsecsElapsed() / 1e6 / 200;
    std::printf("rows                 %d\n", grid->model()->rowCount());
    std::printf("rows taken in        %.1f ms (one drain of the change log)\n", takeIn);
    std::printf("pages scrolled       %d\n", pages);
    std::printf("scroll, whole table  %.1f ms\n", scroll);
    std::printf("scroll, per page     %.3f ms mean, %.3f ms median (goal <= 2 ms)\n",
                pages ? scroll / pages : 0.0, median);
    std::printf("  of which the key   %.3f ms a page (cursor, scrolling, the detail panel)\n",
                pages ? keyNs / 1e6 / pages : 0.0);
    std::printf("  cells painted      %.3f ms a page\n", paint);
    std::printf("  row header painted %.3f ms a page\n", header);
    std::printf("  cursor moved       %.3f ms a page, without painting\n", keys);
    return 0;
}
