// The reminder's tick over 1,000,000 rows with the reminder on (goal: at most 5 ms): a quiet
// second and the first tick of an alert second, the median of 50 each; what the first tick
// costs that reads every row once, and what a tick costs that takes in 100,000 rows a
// collection has just written; the memory the start times take per row. For comparison, one
// tick that reads every row by building its whole date-time text, as each tick once did. Then
// twelve rows whose start texts are 10 MB long, against the same rows cut to 16 bytes (goal:
// the same cost, whatever the length).
#include "bench/MemoryProbe.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "core/Text.h"
#include "reminder/DateTimeText.h"
#include "reminder/ReminderClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Rows = 1000000;

QByteArray assortedTime(int i)
{
    switch (i % 11) {
    case 0:
        return {};
    case 1:
        return "24:00";
    case 2:
        return GBK("即将开始");
    case 3:
        return "10:00:30";
    default:
        return QByteArray::number(i % 24) + ':' + QByteArray::number(i / 24 % 60).rightJustified(2, '0');
    }
}

void appendRows(ItemTable &table, int from, int count)
{
    for (int i = from; i < from + count; ++i) {
        const int row = table.rowCount();
        table.insertRow(assortedTime(i), row);
        table.setCell(row, 1, QByteArray::number(i));
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename F> double timeMs(F &&run)
{
    QElapsedTimer timer;
    timer.start();
    run();
    return timer.nsecsElapsed() / 1e6;
}

QDateTime at(int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2014, 6, 6), QTime(hour, minute, second));
}

// Start texts of many shapes, each `length` bytes long.
QList<QByteArray> longTimes(qsizetype length)
{
    const QList<QByteArray> heads = {"10:00", GBK("10:00分0秒"), "1", ":", "x", GBK("１"), "10:", " "};
    const QList<char> fills = {'x', 'x', '1', ':', 'x', '\xA3', '\xB0', ' '};
    QList<QByteArray> times;
    for (int i = 0; i < 12; ++i) {
        const int shape = i % int(heads.size());
        QByteArray time = heads[shape] + QByteArray(length, fills[shape]);
        time.truncate(length);
        times.append(time);
    }
    return times;
}

// The first tick over twelve rows, which reads each start text once.
double longTimesTickMs(qsizetype length, int &alerts)
{
    std::vector<double> ms;
    for (int run = 0; run < 5; ++run) {
        ItemTable table;
        const QList<QByteArray> times = longTimes(length);
        for (int row = 1; row <= times.size(); ++row)
            table.insertRow(times[row - 1], row);
        FixedClock clock(at(9, 55));
        ReminderClock reminder(table, clock);
        ms.push_back(timeMs([&] { alerts = int(reminder.tick(true).alerts.size()); }));
    }
    return median(ms);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    ItemTable table;
    appendRows(table, 1, Rows);

    FixedClock clock(at(9, 54, 30));
    ReminderClock reminder(table, clock);
    const double before = residentMb();
    const double firstMs = timeMs([&] { reminder.tick(true); });
    const double indexMb = residentMb() - before;

    std::vector<double> quiet;
    for (int run = 0; run < 50; ++run)
        quiet.push_back(timeMs([&] { reminder.tick(true); }));

    // The first tick of 50 alert seconds, a minute apart, each for the rows of its minute.
    std::vector<double> alerting;
    int alerts = 0;
    for (int minute = 0; minute < 50; ++minute) {
        clock.set(at(10, 5 + minute));
        alerting.push_back(timeMs([&] { alerts += int(reminder.tick(true).alerts.size()); }));
    }

    appendRows(table, Rows + 1, 100000);
    const double collectedMs = timeMs([&] { reminder.tick(true); });

    int plainAlerts = 0;
    clock.set(at(9, 55));
    const double plainMs = timeMs([&] {
        const QDateTime now = clock.now();
        table.visitRows([&](quint64, const ItemTable::Cells &cells) {
            const QByteArray &time = cells[0];
            const QByteArray text = dateText(now) + replaceText(time, ":", GBK("时"), true) + GBK("分0秒");
            if (secondsBetween(parseDateTime(text), clock.now()) == 300)
                ++plainAlerts;
        });
    });

    std::printf("reminder tick, %d rows, box checked:\n", Rows);
    std::printf("  a quiet second: %.3f ms per tick (median of 50); goal: at most 5 ms\n", median(quiet));
    std::printf("  the first tick of an alert second: %.3f ms (median of 50 minutes), %.0f offers alert "
                "on average\n",
                median(alerting), alerts / 50.0);
    std::printf("  the first tick, reading every row's start once: %.1f ms, %+.1f MB (%.0f bytes a row)\n",
                firstMs, indexMb, indexMb * 1024 * 1024 / Rows);
    std::printf("  a tick after a collection wrote 100,000 rows: %.1f ms\n", collectedMs);
    std::printf("for comparison, one tick building and reading each row's full text: %.1f ms, %d alerts\n",
                plainMs, plainAlerts);

    int longAlerts = 0;
    int shortAlerts = 0;
    const double longMs = longTimesTickMs(10 << 20, longAlerts);
    const double shortMs = longTimesTickMs(16, shortAlerts);
    std::printf("first tick over 12 rows of 10 MB start texts: %.3f ms (median of 5), %d alerts\n", longMs,
                longAlerts);
    std::printf("the same rows cut to 16 bytes: %.3f ms, %d alerts; goal: the same cost\n", shortMs,
                shortAlerts);
    return longAlerts == shortAlerts ? 0 : 1;
}
