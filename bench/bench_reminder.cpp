// One reminder tick over 100,000 rows with the reminder on: milliseconds per tick, the median
// of 50, against reading every row by building its whole date-time text. Then a tick over twelve
// rows whose start texts are 10 MB long, against the same rows cut to their first 16 bytes
// (goal: the same cost, whatever the length).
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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename F> std::vector<double> timeRuns(int runs, F &&tick)
{
    std::vector<double> ms;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        tick();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    return ms;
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

double longTimesTickMs(qsizetype length, const Clock &clock, int &alerts)
{
    ItemTable table;
    const QList<QByteArray> times = longTimes(length);
    table.setRowCount(int(times.size()) + 1);
    for (int row = 1; row <= times.size(); ++row)
        table.setCell(row, 0, times[row - 1]);
    const ReminderClock reminder(table, clock);
    return median(timeRuns(5, [&] { alerts = int(reminder.tick(true).alertTimes.size()); }));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    constexpr int Rows = 100000;
    ItemTable table;
    table.setRowCount(Rows + 1);
    for (int row = 1; row <= Rows; ++row)
        table.setCell(row, 0, assortedTime(row));

    // 9:55:00, so that the rows of 10:00 alert and the full check runs for them.
    const FixedClock clock(QDateTime(QDate(2014, 6, 6), QTime(9, 55)));
    const ReminderClock reminder(table, clock);
    int alerts = 0;
    const double tickMs = median(timeRuns(50, [&] { alerts = int(reminder.tick(true).alertTimes.size()); }));

    std::size_t copied = 0;
    const double copyMs = median(timeRuns(50, [&] {
        std::vector<QByteArray> column;
        table.visitColumn(0, [&column](const QByteArray &time) { column.push_back(time); });
        copied += column.size();
    }));

    int plainAlerts = 0;
    const double plainMs = median(timeRuns(5, [&] {
        plainAlerts = 0;
        const QDateTime now = clock.now();
        table.visitColumn(0, [&](const QByteArray &time) {
            const QByteArray text = dateText(now) + replaceText(time, ":", GBK("时"), true) + GBK("分0秒");
            if (secondsBetween(parseDateTime(text), clock.now()) == 300)
                ++plainAlerts;
        });
    }));

    std::printf("reminder tick, %d rows, box checked: %.3f ms per tick (median of 50), %d alerts\n", Rows,
                tickMs, alerts);
    std::printf("for comparison, copying column 0 out of the table: %.3f ms (median of 50)\n", copyMs);
    std::printf("building and reading each row's full text: %.3f ms per tick (median of 5), %d alerts\n",
                plainMs, plainAlerts);
    std::printf("speed-up: %.1fx; goal: at most 5 ms per tick\n", plainMs / tickMs);

    int longAlerts = 0;
    int shortAlerts = 0;
    const double longMs = longTimesTickMs(10 << 20, clock, longAlerts);
    const double shortMs = longTimesTickMs(16, clock, shortAlerts);
    std::printf("tick over 12 rows of 10 MB start texts: %.3f ms (median of 5), %d alerts\n", longMs,
                longAlerts);
    std::printf("the same rows cut to 16 bytes: %.3f ms, %d alerts; goal: the same cost\n", shortMs,
                shortAlerts);
    return alerts == plainAlerts && longAlerts == shortAlerts ? 0 : 1;
}
