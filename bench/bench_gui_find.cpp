// The find bar on a grid of 100,000 rows, side by side with a plain QLineEdit of the same window
// (the detail panel's address box, which nothing listens to): what each keystroke costs the
// window thread, from the key event to the window drawn again. Goal: a find-bar key at most
// twice a plain key. Queries are typed one character at a time as an input method hands them
// over, each key into the find bar followed by the same key into the plain box: one that a few
// rows hold, one that every row holds in full-width letters, one that no row holds; then Enter
// walks the matches, against keys into the plain box again. Before them, opening the bar and typing
// a key at once is shown on its own: the longest the window thread works at a stretch from the
// opening until the key's result is shown, against one frame at 60 Hz.
#include "bench/WindowBenchmark.h"
#include "core/Gbk.h"
#include "ui/FindBar.h"
#include "ui/ItemGrid.h"
#include "ui/ItemTableModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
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

// The bar opened on the text last typed, and "9" typed over it at once: the window thread's
// stretches (the opening, the key, each turn of the event loop, which waits for nothing so that
// only work is timed) until the count shows the key's result, and the time until then.
struct Opening
{
    std::vector<qint64> stretches;
    qint64 shownAfter = 0;
};

Opening openAndType(FindBar *bar, QWidget *edit, const QLabel *count)
{
    Opening opening;
    QElapsedTimer since;
    since.start();
    QElapsedTimer stretch;
    stretch.start();
    bar->open();
    opening.stretches.push_back(stretch.nsecsElapsed() / 1000);
    stretch.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_9, Qt::NoModifier, QStringLiteral("9"));
    QApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_9, Qt::NoModifier, QStringLiteral("9"));
    QApplication::sendEvent(edit, &release);
    opening.stretches.push_back(stretch.nsecsElapsed() / 1000);
    while (count->text().isEmpty()) {
        stretch.start();
        QCoreApplication::processEvents();
        opening.stretches.push_back(stretch.nsecsElapsed() / 1000);
    }
    opening.shownAfter = since.nsecsElapsed() / 1000;
    // What the result asked to be drawn.
    stretch.start();
    QCoreApplication::processEvents();
    opening.stretches.push_back(stretch.nsecsElapsed() / 1000);
    return opening;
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
    // Opened, a key typed at once, and closed again: each opening reads the names afresh.
    const auto *count = bar->findChild<QLabel *>(QStringLiteral("查找结果"));
    std::vector<qint64> openingLongest;
    std::vector<qint64> openingShown;
    for (int i = 0; i < 5; ++i) {
        bar->dismiss();
        QCoreApplication::processEvents();
        const Opening opening = openAndType(bar, edit, count);
        openingLongest.push_back(*std::max_element(opening.stretches.begin(), opening.stretches.end()));
        openingShown.push_back(opening.shownAfter);
    }
    const int openingMatches = bar->matchCount();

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

    std::printf("opening the bar and typing 9 at once, 5 times (%d rows hold 9)\n", openingMatches);
    std::printf("  longest window-thread stretch  %.1f ms median, %.1f ms longest (goal <= 16 ms)\n",
                medianMs(openingLongest), longestMs(openingLongest));
    std::printf("  result shown after             %.1f ms median\n", medianMs(openingShown));
    std::printf(
        "every key, find bar against plain box: %.1f x the median, %.1f x the longest (goal <= 2 x)\n",
        medianMs(all.find) / medianMs(all.plain), longestMs(all.find) / longestMs(all.plain));
    return 0;
}
