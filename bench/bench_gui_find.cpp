// The find bar on a grid of 100,000 rows: what each keystroke costs the window thread, from the
// key event to the grid and the detail panel drawn again (goal: 30 ms or less). Queries are typed
// one character at a time as an input method hands them over: one that a few rows hold, one that
// every row holds in full-width letters, one that no row holds; then Enter goes to the next match.
#include "bench/WindowBenchmark.h"
#include "core/Gbk.h"
#include "ui/FindBar.h"
#include "ui/ItemGrid.h"
#include "ui/ItemTableModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int Rows = 100000;

void fill(ItemTable &table)
{
    table.writeHeader();
    for (int i = 0; i < Rows; ++i) {
        const int row = table.rowCount();
        table.insertRow(QByteArray::number(10 + i % 14) + ":00", row);
        table.setCell(row, 1,
                      GBK("【整点秒杀】纯棉圆领短袖T恤 男款 夏季新品 透气舒适 ") + QByteArray::number(i));
        table.setCell(row, 2, GBK("￥1.00"));
        table.setCell(row, 3, GBK("天猫"));
        table.setCell(row, 5, QByteArray::number(1 + i % 200));
    }
}

// The time the window thread spends on one key: the event itself, then the drawing it asked for.
qint64 keystroke(QWidget *edit, int key, const QString &text)
{
    QElapsedTimer timer;
    timer.start();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(edit, &release);
    QCoreApplication::processEvents();
    return timer.nsecsElapsed() / 1000;
}

void report(const char *title, std::vector<qint64> micros, int matches)
{
    std::sort(micros.begin(), micros.end());
    std::printf("%s\n", title);
    std::printf("  matching rows      %d\n", matches);
    std::printf("  keystroke median   %.1f ms\n", micros[micros.size() / 2] / 1000.0);
    std::printf("  keystroke longest  %.1f ms (goal <= 30 ms)\n", micros.back() / 1000.0);
}

} // namespace

int main(int argc, char *argv[])
{
    OfflineWindowBenchmark bench(argc, argv);
    MainWindow &window = bench.window;
    ItemGrid *grid = window.grid();
    std::thread writer([&] { fill(window.itemTable()); });
    writer.join();
    while (grid->itemModel()->hasPendingChanges())
        QCoreApplication::processEvents();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 1));
    QCoreApplication::processEvents();

    FindBar *bar = window.findBar();
    auto *edit = bar->findChild<QLineEdit *>(QStringLiteral("查找编辑框"));
    const struct
    {
        const char *title;
        const char *typed;
    } queries[] = {{"typing 舒适 9999 (11 rows hold it)", "舒适 9999"},
                   {"typing ｔ恤 (every row holds t恤)", "ｔ恤"},
                   {"typing 蓝牙耳机 (no row holds it)", "蓝牙耳机"}};
    for (const auto &query : queries) {
        bar->open();
        edit->clear();
        QCoreApplication::processEvents();
        std::vector<qint64> micros;
        for (const QChar c : QString::fromUtf8(query.typed))
            micros.push_back(keystroke(edit, Qt::Key_unknown, QString(c)));
        report(query.title, micros, bar->matchCount());
    }

    bar->open();
    edit->setText(QString::fromUtf8("舒适 9999"));
    std::vector<qint64> micros;
    for (int i = 0; i < 20; ++i)
        micros.push_back(keystroke(edit, Qt::Key_Return, QStringLiteral("\r")));
    report("Enter to the next of 舒适 9999, 20 times", micros, bar->matchCount());
    return 0;
}
