// A row whose cells each hold 10 MB of text, among 2,000 ordinary rows: what the window thread
// spends taking the row in, clicking it (the grid's cursor and the detail panel follow) and
// scrolling past it page by page, each painted at once (goal: under 50 ms each).
#include "bench/WindowBenchmark.h"
#include "core/Gbk.h"
#include "ui/ItemGrid.h"
#include "ui/ItemTableModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace {

constexpr int Rows = 2000;
// Grid rows are one below table rows, so this row is grid row LongRow - 1 everywhere below.
constexpr int LongRow = 1000; // table row
constexpr int LongBytes = 10 * 1000 * 1000;

double milliseconds(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    OfflineWindowBenchmark bench(argc, argv);
    MainWindow &window = bench.window;
    ItemTable &table = window.itemTable();
    ItemGrid *grid = window.grid();
    std::thread writer([&table] {
        table.writeHeader();
        for (int i = 1; i <= Rows; ++i) {
            table.insertRow(QByteArray::number(10 + i % 14) + ":00", i);
            table.setCell(i, 1, GBK("纯棉圆领短袖T恤 ") + QByteArray::number(i));
            table.setCell(i, 5, QByteArray::number(i % 200));
        }
    });
    writer.join();
    while (grid->itemModel()->hasPendingChanges())
        QCoreApplication::processEvents();

    // Column 0 (the start time) is left short: the reminder reads it every second.
    const QByteArray name = GBK("长").repeated(LongBytes / 2);
    // Both long cells are LongBytes long. The GBK character above takes two bytes, so 5,000,000 of
    // it make 10,000,000 bytes, as do 10,000,000 copies of '9'.
    const QByteArray other = QByteArray("9").repeated(LongBytes);
    QElapsedTimer timer;
    timer.start();
    for (int c = 1; c < ItemTable::ColumnCount; ++c)
        table.setCell(LongRow, c, c == 1 ? name : other);
    double takeIn = 0;
    // takeIn keeps the longest single turn of the event loop, not the total, since the goal is
    // about how long the window thread is held at a stretch.
    while (grid->itemModel()->hasPendingChanges()) {
        QElapsedTimer step;
        step.start();
        QCoreApplication::processEvents();
        takeIn = std::max(takeIn, milliseconds(step));
    }

    grid->setFocus();
    // The row is scrolled to the centre and painted first, so that visualRect gives the cell's
    // place on screen for the click.
    grid->scrollTo(grid->model()->index(LongRow - 1, 1), QAbstractItemView::PositionAtCenter);
    window.repaint();
    const QRect cell = grid->visualRect(grid->model()->index(LongRow - 1, 1));
    timer.restart();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    // The same timer runs on, so clickHandled is the event alone and click also includes the
    // repaint.
    const double clickHandled = milliseconds(timer);
    window.repaint();
    const double click = milliseconds(timer);
    // If the click landed elsewhere, the figures are reported as missed and the program exits with
    // 1.
    const bool onRow = grid->currentIndex().row() == LongRow - 1;

    // Paging starts 80 rows above the long row and stops once the cursor is at grid row LongRow +
    // 80 or beyond. Each PageDown and its repaint is timed, and the longest is kept.
    grid->setCurrentIndex(grid->model()->index(LongRow - 80, 2));
    window.repaint();
    double longestPage = 0;
    int pages = 0;
    while (grid->currentIndex().row() < LongRow + 80) {
        timer.restart();
        QTest::keyClick(grid, Qt::Key_PageDown);
        window.repaint();
        longestPage = std::max(longestPage, milliseconds(timer));
        ++pages;
    }

    std::printf("rows %d, table row %d holds 10 MB in each of columns 1-11\n", grid->model()->rowCount(),
                LongRow);
    std::printf("taking the row in  %.1f ms, longest step on the window thread (goal < 50 ms)\n", takeIn);
    std::printf("clicking it        %.1f ms, painted (goal < 50 ms)%s\n", click,
                onRow ? "" : " [missed the row]");
    std::printf("  of which the click %.1f ms (the cursor, the detail panel), the rest painting\n",
                clickHandled);
    std::printf("scrolling past it  %.1f ms, the longest of %d pages, painted (goal < 50 ms)\n", longestPage,
                pages);
    return onRow ? 0 : 1;
}
