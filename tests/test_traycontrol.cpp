/*
 * Checks the tray icon's tool tip and its behaviour without a notification area. MainWindowFixture
 * opens a MainWindow, a FixedClock stands in for time, and rows are written into its item table.
 * tickedTip moves the clock and calls onClockTick directly, so each step is checked without
 * waiting for a timer. The tip names the next start still ahead, the time left, the table rows at
 * that start and how many of the kept list's chosen offers fall there. It is recomputed only while
 * the window is hidden.
 */
#include "MainWindowFixtures.h"
#include "ShopperListFixtures.h"
#include "core/Columns.h"
#include "reminder/Clock.h"
#include "shopperlist/ShopperList.h"
#include "ui/TrayControl.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

// Every time in these tests falls on the same fixed day, so the starts compare on one day.
QDateTime today(int hour, int minute, int second)
{
    return QDateTime(QDate(2026, 6, 6), QTime(hour, minute, second));
}

// This is declared ahead because appendAt fills each row's address with it.
QByteArray address(int row);

// Each appended row gets a name and an address made from its own row index, so address(n)
// identifies row n.
void appendAt(ItemTable &table, const QByteArray &time, int count)
{
    for (int i = 0; i < count; ++i) {
        const int row = table.rowCount();
        table.insertRow(time, row);
        table.setCell(row, Column::Name, GBK("商品") + QByteArray::number(row));
        table.setCell(row, Column::ItemUrl, address(row));
    }
}

QByteArray address(int row)
{
    return "http://item.example/" + QByteArray::number(row) + ".htm";
}

} // namespace

class TestTrayControl : public QObject, MainWindowFixture
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // Without a notification area (the offscreen platform has none) a hidden window could never
    // be brought back, so minimising leaves it shown, minimised, with no icon.
    void withoutTrayTheMinimisedWindowStaysReachable()
    {
        // The offscreen platform has no notification area, and this case depends on that.
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        QWidget window;
        TrayControl tray(&window, QIcon());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        window.showMinimized();
        QTRY_VERIFY(window.isMinimized());
        QVERIFY(window.isVisible());
        QVERIFY(window.isMinimized());
        QVERIFY(!tray.iconShown());
    }

    void theToolTipNamesTheNextStart_data();
    void theToolTipNamesTheNextStart();
    void theToolTipFollowsTheClockAndTheTableOnlyWhileHidden();
    void theChosenCountIsOfTheTableRowsAtThatStart();
    void theListsOffersTheTableDoesNotHoldAreNamedToo_data();
    void theListsOffersTheTableDoesNotHoldAreNamedToo();

private:
    // 9:00 one offer, 10:00 200 offers, 10:30 three; the clock stands where the test sets it.
    MainWindow &openWithStarts()
    {
        MainWindow &window = openWindow();
        window.setClock(m_clock);
        ItemTable &table = window.itemTable();
        // The header takes row 0, so rowCount gives the index of the next data row.
        table.writeHeader();
        appendAt(table, "9:00", 1);
        appendAt(table, "10:00", 200);
        appendAt(table, "10:30", 3);
        return window;
    }
    // The window keeps its list in a file holding these entries, all chosen.
    void keepList(MainWindow &window, const std::vector<ShopperList::Entry> &chosen)
    {
        // The list is written as a file that keepListIn reads. The size check confirms that every
        // entry was loaded.
        const QString path = m_dir.filePath(QStringLiteral("list.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ShopperList::serialize(chosen));
        file.close();
        window.keepListIn(path);
        QCOMPARE(window.shopperList().entries().size(), chosen.size());
    }
    QString tickedTip(MainWindow &window, const QDateTime &now)
    {
        // The clock is set before the tick, so the tip is computed from this exact time.
        m_clock.set(now);
        window.onClockTick();
        return window.tray()->toolTip();
    }

    // The clock stands at 9:00 until a case sets it.
    FixedClock m_clock{today(9, 0, 0)};
    QTemporaryDir m_dir;
};

void TestTrayControl::theToolTipNamesTheNextStart_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("tip");

    // From 9:55:28 to 10:00:00 is 4 minutes 32 seconds. The 200 counts the rows written at 10:00.
    QTest::newRow("the next start is named with the time left")
        << today(9, 55, 28) << "下一场 10:00（还有 4 分 32 秒）：200 件，已选 0 件";
    // From 7:58:59 to 9:00:00 is 1 hour 1 minute 1 second.
    QTest::newRow("an hour or more ahead the hours are said")
        << today(7, 58, 59) << "下一场 9:00（还有 1 小时 1 分 1 秒）：1 件，已选 0 件";
    QTest::newRow("in the last minute only the seconds are said")
        << today(9, 59, 59) << "下一场 10:00（还有 1 秒）：200 件，已选 0 件";
    // At exactly 10:00:00 that start counts as begun, so the next one is 10:30, 30 minutes 0
    // seconds away.
    QTest::newRow("at a start second the start after it is named")
        << today(10, 0, 0) << "下一场 10:30（还有 30 分 0 秒）：3 件，已选 0 件";
    // At 10:30:00 the last start has begun and none is left today.
    QTest::newRow("with no start ahead today it says so")
        << today(10, 30, 0) << "Tessarine：今天没有待开始的秒杀";
}

void TestTrayControl::theToolTipNamesTheNextStart()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, tip);
    MainWindow &window = openWithStarts();
    window.hide();
    QCOMPARE(tickedTip(window, now), tip);
}

void TestTrayControl::theToolTipFollowsTheClockAndTheTableOnlyWhileHidden()
{
    MainWindow &window = openWithStarts();
    // While the window is shown, the tip is only the program's name.
    QCOMPARE(tickedTip(window, today(9, 55, 28)), QStringLiteral("Tessarine"));
    window.hide();
    QCOMPARE(tickedTip(window, today(9, 55, 28)),
             QStringLiteral("下一场 10:00（还有 4 分 32 秒）：200 件，已选 0 件"));
    QCOMPARE(tickedTip(window, today(9, 55, 29)),
             QStringLiteral("下一场 10:00（还有 4 分 31 秒）：200 件，已选 0 件"));

    // This removes every row whose column 0 reads 10:00. At 9:55:30 the next start is 10:30, 34
    // minutes 30 seconds away.
    window.itemTable().deleteRowsWhere(0, [](const QByteArray &time) { return time == "10:00"; });
    QCOMPARE(tickedTip(window, today(9, 55, 30)),
             QStringLiteral("下一场 10:30（还有 34 分 30 秒）：3 件，已选 0 件"));
    // A single new 10:00 row brings that start back, now with 1 offer.
    appendAt(window.itemTable(), "10:00", 1);
    QCOMPARE(tickedTip(window, today(9, 55, 31)),
             QStringLiteral("下一场 10:00（还有 4 分 29 秒）：1 件，已选 0 件"));

    window.show();
    // Once the window is shown again, the tip keeps its last text: it still says 4 minutes 29
    // seconds at 9:55:32.
    QCOMPARE(tickedTip(window, today(9, 55, 32)),
             QStringLiteral("下一场 10:00（还有 4 分 29 秒）：1 件，已选 0 件"));
}

// Rows 1 (9:00), 2-201 (10:00) and 202-204 (10:30) of the table (row 0 is the header); the list also names
// an offer of 10:00 yesterday that the table does not hold.
void TestTrayControl::theChosenCountIsOfTheTableRowsAtThatStart()
{
    MainWindow &window = openWithStarts();
    // The entries' starts are given as offsets from 10:00 in epoch seconds: minus 3600 is 9:00,
    // plus 1800 is 10:30, and minus 86400 is the day before.
    const qint64 ten = today(10, 0, 0).toSecsSinceEpoch();
    keepList(window, {{address(1), "n", "9:00", {}, ten - 3600, true},
                      {address(5), "n", "10:00", {}, ten, true},
                      {address(150), "n", "10:00", {}, ten, true},
                      {"http://item.example/yesterday.htm", "n", "10:00", {}, ten - 86400, true},
                      {address(203), "n", "10:30", {}, ten + 1800, false, true}});
    window.hide();
    // From 8:00 to 9:00 is 1 hour 0 minutes 0 seconds. Only address(1) is chosen at 9:00.
    QCOMPARE(tickedTip(window, today(8, 0, 0)),
             QStringLiteral("下一场 9:00（还有 1 小时 0 分 0 秒）：1 件，已选 1 件"));
    // Address(5) and address(150) are chosen 10:00 rows. The entry from the day before is not in
    // the table and is not counted.
    QCOMPARE(tickedTip(window, today(9, 55, 28)),
             QStringLiteral("下一场 10:00（还有 4 分 32 秒）：200 件，已选 2 件"));
    // A row written later with a chosen offer's address counts as soon as the clock reads it.
    const int row = window.itemTable().rowCount();
    appendAt(window.itemTable(), "10:00", 1);
    // The new row is the 201st at 10:00, and it shares address(5) with row 5. Chosen offers are
    // counted by rows, so 2 becomes 3.
    window.itemTable().setCell(row, Column::ItemUrl, address(5));
    QCOMPARE(tickedTip(window, today(9, 55, 29)),
             QStringLiteral("下一场 10:00（还有 4 分 31 秒）：201 件，已选 3 件"));
    // Watched but not chosen: not counted.
    QCOMPARE(tickedTip(window, today(10, 0, 0)),
             QStringLiteral("下一场 10:30（还有 30 分 0 秒）：3 件，已选 0 件"));
}

void TestTrayControl::theListsOffersTheTableDoesNotHoldAreNamedToo_data()
{
    QTest::addColumn<bool>("collected");
    QTest::addColumn<QByteArray>("address");
    // Asked is used as a set of flags; each case combines Chosen, Opens or Watched, and the test
    // reads them bit by bit.
    QTest::addColumn<Asked>("asked");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("tip");
    const QByteArray gone = "http://item.example/gone.htm";
    const QString none = QStringLiteral("Tessarine：今天没有待开始的秒杀");
    QTest::newRow("before the first 刷新 a chosen offer of the list is named")
        << false << gone << Chosen << today(10, 0, 0) << today(9, 55, 28)
        << "下一场 10:00（还有 4 分 32 秒）：1 件，已选 1 件";
    QTest::newRow("an offer only to be opened at its start is named, not as chosen")
        << false << gone << Opens << today(10, 0, 0) << today(9, 55, 28)
        << "下一场 10:00（还有 4 分 32 秒）：1 件，已选 0 件";
    QTest::newRow("an offer only watched is not named")
        << false << gone << Watched << today(10, 0, 0) << today(9, 55, 28) << none;
    QTest::newRow("an offer that has started is not named")
        << false << gone << Chosen << today(9, 55, 0) << today(9, 55, 28) << none;
    QTest::newRow("an offer of tomorrow is not named today")
        << false << gone << Chosen << today(10, 0, 0).addDays(1) << today(9, 55, 28) << none;
    // At 9:00:00 the table's 9:00 start has begun, so its next start is 10:00. The list's 9:30
    // offer comes earlier and is named alone.
    QTest::newRow("a listed offer before the table's next start is named first")
        << true << gone << Chosen << today(9, 30, 0) << today(9, 0, 0)
        << "下一场 9:30（还有 30 分 0 秒）：1 件，已选 1 件";
    // The 200 table rows at 10:00 plus the list's offer, which the table does not hold, make 201.
    QTest::newRow("a listed offer at the table's next start counts with its rows")
        << true << gone << Chosen << today(10, 0, 0) << today(9, 55, 28)
        << "下一场 10:00（还有 4 分 32 秒）：201 件，已选 1 件";
    // Address(2) is a 10:00 row in the table. Its listed 9:30 is ignored, so it is named under
    // 10:00 and does not raise the count of 200.
    QTest::newRow("an offer the table holds at another start counts at its row's start only")
        << true << address(2) << Chosen << today(9, 30, 0) << today(9, 0, 0)
        << "下一场 10:00（还有 1 小时 0 分 0 秒）：200 件，已选 1 件";
    QTest::newRow("so does an offer only to be opened")
        << true << address(2) << Opens << today(9, 30, 0) << today(9, 0, 0)
        << "下一场 10:00（还有 1 小时 0 分 0 秒）：200 件，已选 0 件";
}

// One offer in the list; the table is empty, as before the first 刷新, or holds the rows of
// openWithStarts().
void TestTrayControl::theListsOffersTheTableDoesNotHoldAreNamedToo()
{
    QFETCH(bool, collected);
    QFETCH(QByteArray, address);
    QFETCH(Asked, asked);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, now);
    QFETCH(QString, tip);
    m_clock.set(now);
    // The clock is set before the window opens, so even the first reading sees this time.
    MainWindow &window = collected ? openWithStarts() : openWindow();
    window.setClock(m_clock);
    ShopperList::Entry entry{
        address, "n", start.time().toString("H:mm").toLatin1(), {}, start.toSecsSinceEpoch()};
    entry.chosen = asked & Chosen;
    entry.opensAtStart = asked & Opens;
    entry.watched = asked & Watched;
    keepList(window, {entry});
    window.hide();
    QCOMPARE(tickedTip(window, now), tip);
}

QTEST_MAIN(TestTrayControl)
#include "test_traycontrol.moc"
