/*
 * Drives an AlertController tick by tick under a FixedClock and checks three things: which pages
 * it hands to the desktop to open, which offers it signals as alerted or started, and what the
 * restock balloon says. For each test function, init builds a fresh widget tree: an ItemGrid, an
 * AlertCenter and the controller, all parented to m_window, plus a ReminderClock over the shared
 * table and clock. It also routes four URL schemes to m_opened, so every address the controller
 * opens is recorded. Time moves only when a test sets the clock, so each tick list is exactly what
 * the controller sees.
 */
#include "OpenedUrls.h"
#include "ReminderFixtures.h"
#include "ShopperListFixtures.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "reminder/Clock.h"
#include "reminder/ReminderClock.h"
#include "shopperlist/ShopperList.h"
#include "ui/AlertCenter.h"
#include "ui/AlertController.h"
#include "ui/BalloonTip.h"
#include "ui/ItemGrid.h"

#include <QApplication>
#include <QDesktopServices>
#include <QSignalSpy>
#include <QTest>

// What the window does at its ticks: the pages marked 到点打开 open at their start, the list's
// offers are told at their start whether or not the table holds them, and the restock alert names
// the new stock.
class TestAlertController : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aMarkedOfferOpensItsPageAtItsStartOnce_data();
    void aMarkedOfferOpensItsPageAtItsStartOnce();
    void aListedOfferIsToldOnceAtItsStart_data();
    void aListedOfferIsToldOnceAtItsStart();
    void theRestockBalloonSaysTheNewStock();

private:
    ItemTable m_table;
    FixedClock m_clock;
    ShopperList m_list;
    OpenedUrls m_opened;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<ReminderClock> m_reminder;
    AlertCenter *m_alerts = nullptr;
    AlertController *m_controller = nullptr;
};

void TestAlertController::init()
{
    m_table.resetTable();
    // One row stays in the table ahead of the offers. That way fillTimes writes the first offer
    // into row 1, which is the row the first test writes its address into.
    m_table.setRowCount(1);
    m_list = ShopperList();
    m_opened.urls.clear();
    // The file and javascript schemes are routed as well as the web ones. Any attempt to open such
    // an address would then be recorded rather than reach the desktop, so the tests can see that
    // none is made.
    for (const char *scheme : {"http", "https", "file", "javascript"})
        QDesktopServices::setUrlHandler(scheme, &m_opened, "open");
    m_window = std::make_unique<QWidget>();
    auto *grid = new ItemGrid(m_table, m_window.get());
    m_reminder = std::make_unique<ReminderClock>(m_table, m_clock);
    m_alerts = new AlertCenter(m_window.get(), m_table, grid, QStringLiteral("/nonexistent"));
    m_controller = new AlertController(*m_reminder, m_alerts, m_list, nullptr, m_window.get());
}

void TestAlertController::cleanup()
{
    for (const char *scheme : {"http", "https", "file", "javascript"})
        QDesktopServices::unsetUrlHandler(scheme);
    // The window goes first, and with it the controller, which was handed the reminder by
    // reference; the reminder goes after.
    m_window.reset();
    m_reminder.reset();
}

void TestAlertController::aMarkedOfferOpensItsPageAtItsStartOnce_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<QList<QDateTime>>("ticks");
    QTest::addColumn<QList<QDateTime>>("openTicks");
    const QByteArray web = "http://127.0.0.1/item/1.htm";
    const QDateTime start = at(2014, 6, 6, 10, 0);
    // Two ticks fall in the same second, both before the start and at it, as a timer firing twice
    // a second gives. The page must open at the first start tick only.
    const QList<QDateTime> twiceASecond = {at(2014, 6, 6, 9, 59, 59), at(2014, 6, 6, 9, 59, 59), start, start,
                                           at(2014, 6, 6, 10, 0, 1)};
    QTest::newRow("it opens in its start second, once")
        << web << true << twiceASecond << QList<QDateTime>{start};
    // The scheme is matched without regard to case. The recorded address is compared lowercased
    // because QUrl lowercases the scheme when it prints it.
    QTest::newRow("an https address opens too")
        << QByteArray("HTTPS://127.0.0.1/item/1.htm") << true << twiceASecond << QList<QDateTime>{start};
    // The first tick after 09:59:59 comes at 10:00:03, so the page opens then. The repeated
    // 10:00:03 tick and the 10:00:04 tick add nothing.
    QTest::newRow("a window held up over the start second opens it late, once")
        << web << true
        << QList<QDateTime>{at(2014, 6, 6, 9, 59, 59), at(2014, 6, 6, 10, 0, 3), at(2014, 6, 6, 10, 0, 3),
                            at(2014, 6, 6, 10, 0, 4)}
        << QList<QDateTime>{at(2014, 6, 6, 10, 0, 3)};
    // Five minutes late is beyond the catch-up. The row before shows that the catch-up reaches at
    // least three seconds.
    QTest::newRow("a window held up past the catch-up opens nothing")
        << web << true << QList<QDateTime>{at(2014, 6, 6, 9, 59, 59), at(2014, 6, 6, 10, 5)}
        << QList<QDateTime>();
    QTest::newRow("a local file address never opens")
        << QByteArray("file:///etc/passwd") << true << twiceASecond << QList<QDateTime>();
    QTest::newRow("a script address never opens")
        << QByteArray("javascript:alert(1)") << true << twiceASecond << QList<QDateTime>();
    QTest::newRow("an offer not marked opens nothing") << web << false << twiceASecond << QList<QDateTime>();
}

// One offer at 10:00; the reminder's box is off and the offer is not chosen.
void TestAlertController::aMarkedOfferOpensItsPageAtItsStartOnce()
{
    QFETCH(QByteArray, address);
    QFETCH(bool, marked);
    QFETCH(QList<QDateTime>, ticks);
    QFETCH(QList<QDateTime>, openTicks);
    fillTimes(m_table, {"10:00"});
    m_table.setCell(1, 7, address);
    if (marked) {
        ShopperList::Entry offer;
        offer.address = address;
        offer.time = "10:00";
        QVERIFY(m_list.setOpensAtStart(offer, true));
    }
    QSignalSpy starts(m_controller, &AlertController::startAnnounced);
    QList<QDateTime> opened;
    for (const QDateTime &now : ticks) {
        m_clock.set(now);
        // Only the addresses opened during this tick are credited to it, so a late open is
        // recorded at the tick that made it.
        const qsizetype before = m_opened.urls.size();
        m_controller->tick(false);
        for (qsizetype i = before; i < m_opened.urls.size(); ++i) {
            QCOMPARE(m_opened.urls[i].toLower(), QString::fromLatin1(address).toLower());
            opened.append(now);
        }
    }
    QCOMPARE(opened, openTicks);
    // No start is announced, because the offer is not chosen and the reminder's box is off.
    // Opening the page is all that may happen.
    QCOMPARE(starts.count(), 0);
}

void TestAlertController::aListedOfferIsToldOnceAtItsStart_data()
{
    // Asked is a bit set: ChosenAndOpens is Chosen plus Opens, and each bit is tested on its own
    // below.
    QTest::addColumn<Asked>("asked");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<bool>("reminderOn");
    // The offer's row in the table: its time, from which tick on and until which tick (-1: never).
    QTest::addColumn<QByteArray>("rowTime");
    QTest::addColumn<int>("rowFrom");
    QTest::addColumn<int>("rowUntil");
    QTest::addColumn<QList<QDateTime>>("ticks");
    // The ticks at which it alerts, is told as started and opens, once for each time it is.
    QTest::addColumn<QList<QDateTime>>("alerts");
    QTest::addColumn<QList<QDateTime>>("starts");
    QTest::addColumn<QList<QDateTime>>("opens");
    const auto on6 = [](int hour, int minute, int second = 0) {
        return at(2014, 6, 6, hour, minute, second);
    };
    const QDateTime ten = on6(10, 0);
    const QList<QDateTime> none;
    // The alert is due five minutes before the start, at the first 09:55 tick, and the start is
    // due at the first 10:00 tick. Each duplicate tick must add nothing.
    const QList<QDateTime> twiceASecond = {on6(9, 50), on6(9, 55), on6(9, 55), on6(9, 59, 59), ten, ten};
    QTest::newRow("an offer the table does not hold alerts, starts and opens once each")
        << ChosenAndOpens << ten << false << QByteArray() << -1 << -1 << twiceASecond << QList{on6(9, 55)}
        << QList{ten} << QList{ten};
    QTest::newRow("an offer only to be opened opens at its start and alerts nothing")
        << Opens << ten << false << QByteArray() << -1 << -1 << twiceASecond << none << none << QList{ten};
    QTest::newRow("an offer only watched is told nothing")
        << Watched << ten << true << QByteArray() << -1 << -1 << twiceASecond << none << none << none;
    // The ticks jump from 09:54:50 to 09:55:03, and from 09:55:04 to 10:01:30. So the alert comes
    // 3 seconds late and the start 90 seconds late, each at the first tick past its moment.
    QTest::newRow("a window held up over the alert and the start tells each late, once")
        << ChosenAndOpens << ten << false << QByteArray() << -1 << -1
        << QList{on6(9, 54, 50), on6(9, 55, 3), on6(9, 55, 4), on6(10, 1, 30), on6(10, 1, 31)}
        << QList{on6(9, 55, 3)} << QList{on6(10, 1, 30)} << QList{on6(10, 1, 30)};
    // Jumping from 09:54 straight to 10:05 misses both the alert and the start by more than the
    // catch-up allows, so nothing is told.
    QTest::newRow("a window held up past the start and the catch-up tells nothing")
        << ChosenAndOpens << ten << false << QByteArray() << -1 << -1 << QList{on6(9, 54), on6(10, 5)} << none
        << none << none;
    QTest::newRow("a list read less than five minutes before the start alerts at once")
        << ChosenAndOpens << ten << false << QByteArray() << -1 << -1 << QList{on6(9, 57), on6(9, 57, 1), ten}
        << QList{on6(9, 57)} << QList{ten} << QList{ten};
    QTest::newRow("an offer that started while the program was closed is told nothing")
        << ChosenAndOpens << ten << false << QByteArray() << -1 << -1 << QList{on6(10, 3), on6(10, 4)} << none
        << none << none;
    // The table holds the same offer from the first tick, yet the expectations stay at one alert
    // and one start. The list and the table must not both tell it.
    QTest::newRow("an offer the table holds at the same start is told once, not twice")
        << ChosenAndOpens << ten << false << QByteArray("10:00") << 0 << -1 << twiceASecond
        << QList{on6(9, 55)} << QList{ten} << QList{ten};
    QTest::newRow("with the reminder on, an offer the table holds alerts once")
        << Chosen << ten << true << QByteArray("10:00") << 0 << -1 << twiceASecond << QList{on6(9, 55)}
        << QList{ten} << none;
    // The row arrives at tick 2, the second 09:55 tick, which is after the list's alert at tick 1.
    QTest::newRow("an offer collected after the list alerted it alerts no more")
        << Chosen << ten << false << QByteArray("10:00") << 2 << -1 << twiceASecond << QList{on6(9, 55)}
        << QList{ten} << none;
    // The table is emptied at tick 3, 09:59:59. At 10:00 only the list holds the offer, and it
    // tells the start.
    QTest::newRow("an offer the table no longer holds at its start is told then, once")
        << ChosenAndOpens << ten << false << QByteArray("10:00") << 0 << 3 << twiceASecond
        << QList{on6(9, 55)} << QList{ten} << QList{ten};
    // The row arrives at tick 1 with the time 10:30. From then on the offer is told by that time:
    // it alerts at 10:25 and starts at 10:30, and the list's 10:00 yields nothing.
    QTest::newRow("an offer the table comes to hold at a moved start is told at the new start only")
        << ChosenAndOpens << ten << false << QByteArray("10:30") << 1 << -1
        << QList{on6(9, 50), on6(9, 52), on6(9, 55), ten, on6(10, 25), on6(10, 30)} << QList{on6(10, 25)}
        << QList{on6(10, 30)} << QList{on6(10, 30)};
    // The start is 00:02 on the next day, so its alert falls at 23:57, five minutes before, across
    // the change of date.
    const QList<QDateTime> overMidnight = {on6(23, 50), on6(23, 57), at(2014, 6, 7, 0, 2)};
    QTest::newRow("an offer just after midnight alerts before midnight and starts after it")
        << ChosenAndOpens << at(2014, 6, 7, 0, 2) << false << QByteArray() << -1 << -1 << overMidnight
        << QList{on6(23, 57)} << QList{at(2014, 6, 7, 0, 2)} << QList{at(2014, 6, 7, 0, 2)};
    // The row's 00:02 carries no date. It is expected to count as the next day's, giving the same
    // alert and start as the list alone.
    QTest::newRow("a row just after midnight that the shopper chose alerts before midnight too")
        << ChosenAndOpens << at(2014, 6, 7, 0, 2) << false << QByteArray("00:02") << 0 << -1 << overMidnight
        << QList{on6(23, 57)} << QList{at(2014, 6, 7, 0, 2)} << QList{at(2014, 6, 7, 0, 2)};
}

// The list's offer at one address, its time read as the start given; the table's row for it, if
// any, comes and goes at the ticks given, as a collection writes and empties the table.
void TestAlertController::aListedOfferIsToldOnceAtItsStart()
{
    QFETCH(Asked, asked);
    QFETCH(QDateTime, start);
    QFETCH(bool, reminderOn);
    QFETCH(QByteArray, rowTime);
    QFETCH(int, rowFrom);
    QFETCH(int, rowUntil);
    QFETCH(QList<QDateTime>, ticks);
    const QByteArray address = "https://127.0.0.1/item/1.htm";
    // The time field is the start's hh:mm and the last field is its seconds since the epoch, so
    // both agree with the start given.
    const ShopperList::Entry entry{address, GBK("清单里的商品"), start.time().toString("hh:mm").toLatin1(),
                                   "5", start.toSecsSinceEpoch()};
    if (asked & Chosen)
        QVERIFY(m_list.setChosen(entry, true));
    if (asked & Opens)
        QVERIFY(m_list.setOpensAtStart(entry, true));
    if (asked & Watched)
        QVERIFY(m_list.setWatched(entry, true));
    // As the window tells the reminder whenever the list changes.
    m_reminder->setChosen(m_list.chosenAddresses());
    QSignalSpy alerted(m_controller, &AlertController::alerted);
    QSignalSpy started(m_controller, &AlertController::startAnnounced);
    QList<QDateTime> alerts, starts, opens;
    for (int i = 0; i < ticks.size(); ++i) {
        // The row is written before the clock moves and the tick runs, so the tick at index
        // rowFrom already sees it.
        if (i == rowFrom) {
            fillTimes(m_table, {rowTime});
            m_table.setCell(m_table.rowCount() - 1, Column::ItemUrl, address);
        }
        if (i == rowUntil) {
            m_table.resetTable();
            m_table.writeHeader();
        }
        m_clock.set(ticks[i]);
        const qsizetype opened = m_opened.urls.size();
        m_controller->tick(reminderOn);
        // Each signal carries a list of addresses, and one entry per address is recorded at this
        // tick. Two offers told in one signal therefore count twice.
        for (const QList<QVariant> &signal : std::as_const(alerted))
            alerts += QList<QDateTime>(signal[0].value<QByteArrayList>().size(), ticks[i]);
        for (const QList<QVariant> &signal : std::as_const(started))
            starts += QList<QDateTime>(signal[0].value<QByteArrayList>().size(), ticks[i]);
        alerted.clear();
        started.clear();
        opens += QList<QDateTime>(m_opened.urls.size() - opened, ticks[i]);
    }
    QTEST(alerts, "alerts");
    QTEST(starts, "starts");
    QTEST(opens, "opens");
    for (const QString &url : std::as_const(m_opened.urls))
        QCOMPARE(url, QString::fromLatin1(address));
}

void TestAlertController::theRestockBalloonSaysTheNewStock()
{
    ItemTable::Cells cells;
    cells[Column::StartTime] = "10:00";
    cells[Column::Name] = GBK("电饭煲");
    cells[Column::Stock] = "15";
    QSignalSpy alerted(m_controller, &AlertController::restockAlerted);
    // Each pair is a row number with its cells. A single offer is named in the balloon together
    // with its stock.
    m_controller->restock({{7, cells}});
    QCOMPARE(alerted.count(), 1);
    QCOMPARE(m_alerts->balloon()->text(), QString::fromUtf8("补货：电饭煲（库存 15）"));
    // Two offers are shown as one offer's text followed by the count 2.
    m_controller->restock({{7, cells}, {8, cells}});
    QCOMPARE(m_alerts->balloon()->text(), QString::fromUtf8("补货：电饭煲（库存 15） 等 2 件"));
    // An empty list raises no alert: the count stays at the two from before.
    m_controller->restock({});
    QCOMPARE(alerted.count(), 2);
}

QTEST_MAIN(TestAlertController)
#include "test_alertcontroller.moc"
