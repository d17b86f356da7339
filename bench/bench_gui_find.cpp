// The find bar on a grid of 100,000 rows, side by side with a plain QLineEdit of the same window
// (the detail panel's address box, which nothing listens to): what each keystroke costs the
// window thread, from the key event to the window drawn again. Goal: a find-bar key at most
// twice a plain key. Queries are typed one character at a time as an input method hands them
// over, each key into the find bar followed by the same key into the plain box: one that a few
// rows hold, one that every row holds in full-width letters, one that no row holds; then Enter
// walks the matches, against keys into the plain box again. Opening the bar again on the text last
// typed counts its matches afresh, and is shown on its own.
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

struct Keys
{
    std::vector<qint64> find;
    std::vector<qint64> plain;
};

double medianMs(std::vector<qint64> micros)
{
    std::sort(micros.begin(), micros.end());
    return micros[micros.size() / 2] / 1000.0;
}

double longestMs(const std::vector<qint64> &micros)
{
    return *std::max_element(micros.begin(), micros.end()) / 1000.0;
}

void report(const char *title, const Keys &keys, int matches)
{
    std::printf("%s\n", title);
    std::printf("  matching rows      %d\n", matches);
    std::printf("  find-bar key       %.1f ms median, %.1f ms longest\n", medianMs(keys.find),
                longestMs(keys.find));
    std::printf("  plain key          %.1f ms median, %.1f ms longest\n", medianMs(keys.plain),
                longestMs(keys.plain));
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
    auto *plain = window.findChild<QLineEdit *>(QStringLiteral("编辑框秒杀地址"));
    const struct
    {
        const char *title;
        const char *typed;
    } queries[] = {{"typing 舒适 9999 (11 rows hold it)", "舒适 9999"},
                   {"typing ｔ恤 (every row holds t恤)", "ｔ恤"},
                   {"typing 蓝牙耳机 (no row holds it)", "蓝牙耳机"}};
    Keys all;
    for (const auto &query : queries) {
        bar->open();
        edit->clear();
        QCoreApplication::processEvents();
        Keys keys;
        for (const QChar c : QString::fromUtf8(query.typed)) {
            keys.find.push_back(keystroke(edit, Qt::Key_unknown, QString(c)));
            keys.plain.push_back(keystroke(plain, Qt::Key_unknown, QString(c)));
        }
        report(query.title, keys, bar->matchCount());
        all.find.insert(all.find.end(), keys.find.begin(), keys.find.end());
        all.plain.insert(all.plain.end(), keys.plain.begin(), keys.plain.end());
    }

    // Closed and opened again on the text last typed: the bar counts its matches afresh.
    bar->dismiss();
    QCoreApplication::processEvents();
    QElapsedTimer opening;
    opening.start();
    bar->open();
    QCoreApplication::processEvents();
    const double openMs = opening.nsecsElapsed() / 1e6;

    edit->setText(QString::fromUtf8("舒适 9999"));
    QCoreApplication::processEvents();
    Keys enter;
    for (int i = 0; i < 20; ++i) {
        enter.find.push_back(keystroke(edit, Qt::Key_Return, QStringLiteral("\r")));
        enter.plain.push_back(keystroke(plain, Qt::Key_unknown, QStringLiteral("x")));
    }
    report("Enter to the next of 舒适 9999, 20 times", enter, bar->matchCount());
    all.find.insert(all.find.end(), enter.find.begin(), enter.find.end());
    all.plain.insert(all.plain.end(), enter.plain.begin(), enter.plain.end());

    std::printf("opening the bar on 蓝牙耳机  %.1f ms\n", openMs);
    std::printf(
        "every key, find bar against plain box: %.1f x the median, %.1f x the longest (goal <= 2 x)\n",
        medianMs(all.find) / medianMs(all.plain), longestMs(all.find) / longestMs(all.plain));
    return 0;
}
