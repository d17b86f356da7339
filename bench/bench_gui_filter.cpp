// 过滤库存为0的数据 on a grid of 100,000 rows: the longest gap between ticks of a 10 ms timer on
// the window thread while the filter runs and the grid takes in its deletions (goal: 30 ms or
// less), once with 14,286 zero-stock rows spread through the table and once with every row at
// zero.
#include "bench/WindowBenchmark.h"
#include "core/Gbk.h"
#include "ui/ItemGrid.h"
#include "ui/ItemTableModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// With zeroEvery 7, the rows where i % 7 == 3 get stock "0": i = 3, 10, …, 99998, which is 14,286
// rows. With zeroEvery 1, every row does.
constexpr int Rows = 100000;

void fill(ItemTable &table, int zeroEvery)
{
    table.writeHeader();
    for (int i = 0; i < Rows; ++i) {
        // Each row is appended at the current end of the table, after the header and the rows
        // already written.
        const int row = table.rowCount();
        table.insertRow(QByteArray::number(10 + i % 14) + ":00", row);
        table.setCell(row, 1, GBK("【整点秒杀】纯棉圆领短袖T恤 男款 ") + QByteArray::number(i));
        table.setCell(row, 2, GBK("￥1.00"));
        table.setCell(row, 3, GBK("天猫"));
        // Taking 3 % zeroEvery keeps the remainder in range for every divisor. With zeroEvery 1 it
        // is 0, and i % 1 is always 0, so every row gets "0".
        table.setCell(row, 5,
                      i % zeroEvery == 3 % zeroEvery ? QByteArray("0") : QByteArray::number(1 + i % 200));
    }
}

void filterOnce(QApplication &app, int zeroEvery, const char *title)
{
    OfflineWindow offline;
    MainWindow &window = offline.window;
    window.show();
    ItemGrid *grid = window.grid();
    // The table is filled on its own thread and joined. The loop below then lets the grid's model
    // take in all pending changes, so timing starts on a grid that already shows every row.
    std::thread writer([&] { fill(window.itemTable(), zeroEvery); });
    writer.join();
    while (grid->itemModel()->hasPendingChanges())
        QCoreApplication::processEvents();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(Rows / 2, 2));

    std::vector<qint64> gaps;
    QElapsedTimer sinceTick;
    QElapsedTimer run;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        gaps.push_back(sinceTick.restart());
        // Checked only on a tick, so the run ends at the first tick after both the jobs and the
        // model's changes are done.
        if (window.jobs().pendingCount() == 0 && !grid->itemModel()->hasPendingChanges())
            app.quit();
    });
    // The ticker is started just before the click inside this callback. The first gap therefore
    // includes the click's own synchronous work.
    QTimer::singleShot(100, [&] {
        run.start();
        sinceTick.start();
        ticker.start(10);
        window.findChild<QPushButton *>(QString::fromUtf8("按钮过滤"))->click();
    });
    app.exec();
    const double seconds = run.elapsed() / 1000.0;
    // Sorted so that back() is the longest gap. The guard covers a run that ended before any tick.
    std::sort(gaps.begin(), gaps.end());
    std::printf("%s\n", title);
    std::printf("  rows left          %d of %d\n", grid->model()->rowCount(), Rows);
    std::printf("  filter and redraw  %.2f s\n", seconds);
    std::printf("  longest tick gap   %lld ms (goal <= 30 ms)\n",
                static_cast<long long>(gaps.empty() ? 0 : gaps.back()));
}

} // namespace

int main(int argc, char *argv[])
{
    prepareWindowBenchmark();
    QApplication app(argc, argv);
    // Each call builds a fresh window on the same QApplication, and app.exec() runs again until
    // that call's ticker quits it.
    filterOnce(app, 7, "14,286 zero-stock rows spread through 100,000");
    filterOnce(app, 1, "every one of 100,000 rows at zero stock");
    return 0;
}
