#include "OpenedUrls.h"
#include "ReminderFixtures.h"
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

// What the window does at its ticks: the pages marked 到点打开 open at their start, and the
// restock alert names the new stock.
class TestAlertController : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aMarkedOfferOpensItsPageAtItsStartOnce_data();
    void aMarkedOfferOpensItsPageAtItsStartOnce();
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
    m_table.setRowCount(1);
    m_list = ShopperList();
    m_opened.urls.clear();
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
    const QList<QDateTime> twiceASecond = {at(2014, 6, 6, 9, 59, 59), at(2014, 6, 6, 9, 59, 59), start, start,
                                           at(2014, 6, 6, 10, 0, 1)};
    QTest::newRow("it opens in its start second, once")
        << web << true << twiceASecond << QList<QDateTime>{start};
    QTest::newRow("an https address opens too")
        << QByteArray("HTTPS://127.0.0.1/item/1.htm") << true << twiceASecond << QList<QDateTime>{start};
    QTest::newRow("a window held up over the start second opens it late, once")
        << web << true
        << QList<QDateTime>{at(2014, 6, 6, 9, 59, 59), at(2014, 6, 6, 10, 0, 3), at(2014, 6, 6, 10, 0, 3),
                            at(2014, 6, 6, 10, 0, 4)}
        << QList<QDateTime>{at(2014, 6, 6, 10, 0, 3)};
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
        const qsizetype before = m_opened.urls.size();
        m_controller->tick(false);
        for (qsizetype i = before; i < m_opened.urls.size(); ++i) {
            QCOMPARE(m_opened.urls[i].toLower(), QString::fromLatin1(address).toLower());
            opened.append(now);
        }
    }
    QCOMPARE(opened, openTicks);
    QCOMPARE(starts.count(), 0);
}

void TestAlertController::theRestockBalloonSaysTheNewStock()
{
    ItemTable::Cells cells;
    cells[Column::StartTime] = "10:00";
    cells[Column::Name] = GBK("电饭煲");
    cells[Column::Stock] = "15";
    QSignalSpy alerted(m_controller, &AlertController::restockAlerted);
    m_controller->restock({{7, cells}});
    QCOMPARE(alerted.count(), 1);
    QCOMPARE(m_alerts->balloon()->text(), QString::fromUtf8("补货：电饭煲（库存 15）"));
    m_controller->restock({{7, cells}, {8, cells}});
    QCOMPARE(m_alerts->balloon()->text(), QString::fromUtf8("补货：电饭煲（库存 15） 等 2 件"));
    m_controller->restock({});
    QCOMPARE(alerted.count(), 2);
}

QTEST_MAIN(TestAlertController)
#include "test_alertcontroller.moc"
