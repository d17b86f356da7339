// The shopper's list kept true to the marketplace: after a completed collection each entry takes
// its row's fields or is marked as not found, after a stock refresh its stock; a stopped or failed
// collection changes nothing; 提醒我 on an offer that cannot alert is refused and adds nothing.
#include "OpenedUrls.h"
#include "collect/FeedTable.h"
#include "core/Gbk.h"
#include "maintain/RestockWatch.h"
#include "reminder/Clock.h"
#include "shopperlist/ShopperList.h"
#include "tools/sample-marketplace/SampleMarketplace.h"
#include "ui/ItemGrid.h"
#include "ui/MainWindow.h"
#include "ui/RowMenu.h"
#include "ui/ShopperListController.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using Entry = ShopperList::Entry;
using Refusal = ShopperListController::Refusal;

namespace {

// A fixed day for every clock setting and every expected start, so the results do not depend on
// the day the test runs.
const QDate Today(2026, 12, 17);

// Builds the cells a collection reports for one offer, keyed by column. Only the five columns that
// list entries draw on are set here.
ItemTable::Cells row(const QByteArray &time, const QByteArray &name, const QByteArray &price,
                     const QByteArray &stock, const QByteArray &address)
{
    ItemTable::Cells cells;
    cells[Column::StartTime] = time;
    cells[Column::Name] = name;
    cells[Column::Price] = price;
    cells[Column::Stock] = stock;
    cells[Column::ItemUrl] = address;
    return cells;
}

// Address, time and name vary per test, while price and stock are fixed. An entry that a
// collection leaves untouched can therefore be recognised by ￥9.90 and stock 5, as the not-found
// row below checks.
Entry offer(const QByteArray &address, const QByteArray &time, const QByteArray &name = GBK("商品"))
{
    Entry entry;
    entry.address = address;
    entry.time = time;
    entry.name = name;
    entry.price = GBK("￥9.90");
    entry.stock = "5";
    // Kept by a list read now.
    entry.start = QDateTime::currentSecsSinceEpoch();
    return entry;
}

// Seconds since the epoch for hour:minute on Today in local time. For example, at(10, 0) is the
// start a "10:00" offer gets when it is chosen with the clock at 9:00, which is one hour, or 3600
// seconds, later.
qint64 at(int hour, int minute)
{
    return QDateTime(Today, QTime(hour, minute)).toSecsSinceEpoch();
}

} // namespace

// Lets the data columns and QFETCH carry Refusal values.
Q_DECLARE_METATYPE(Refusal)

class TestShopperListController : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aReminderThatCannotComeTrueIsRefused_data();
    void aReminderThatCannotComeTrueIsRefused();
    void theRowMenuRefusesWithATipAndAddsNothing();
    void aCompletedCollectionKeepsEntriesTrue_data();
    void aCompletedCollectionKeepsEntriesTrue();
    void anEntryFoundAgainIsNoLongerMissing();
    void aStockRefreshUpdatesTheStockOnly();
    void theUpdatesReachTheFile();
    void theListWindowsMenuChangesAndDeletes();
    void aCollectionFromTheMarketplaceUpdatesTheList();
    void aFailedCollectionChangesNothing();
    void aListReadAtStartAlertsAndOpensBeforeTheFirstRefresh();

private:
    void choose(const Entry &entry);
    bool keepList(MainWindow &window, const QString &name, const std::vector<Entry> &entries);

    QTemporaryDir m_dir;
    ItemTable m_table;
    // Every test starts from 9:00, because init sets the clock back after tests that move it.
    FixedClock m_clock{QDateTime(Today, QTime(9, 0))};
    // Built with a callback that drops every restock and a one-hour round. Tests here only use it
    // to see which stocks the controller leaves known.
    std::unique_ptr<RestockWatch> m_watch;
    std::unique_ptr<ShopperListController> m_lists;
};

// A new watch and controller for each test, so entries never carry over between tests. The
// controller is made from the watch, so it is built after it.
void TestShopperListController::init()
{
    m_clock.set(QDateTime(Today, QTime(9, 0)));
    m_watch = std::make_unique<RestockWatch>(
        m_table, [](const std::vector<RestockWatch::Restock> &) {}, std::chrono::hours(1));
    m_lists = std::make_unique<ShopperListController>(*m_watch);
    m_lists->setClock(m_clock);
}

// Released in reverse order, so the controller goes before the watch it was built on.
void TestShopperListController::cleanup()
{
    m_lists.reset();
    m_watch.reset();
}

// QCOMPARE in a helper returns only from the helper. If the entry is refused, the calling test is
// marked failed but still runs its next line.
void TestShopperListController::choose(const Entry &entry)
{
    QCOMPARE(m_lists->setChosen(entry, true), Refusal::None);
}

// The window reads its list from a file written as an earlier run left it.
bool TestShopperListController::keepList(MainWindow &window, const QString &name,
                                         const std::vector<Entry> &entries)
{
    // Returns false if the file cannot be opened or written, so the caller's QVERIFY fails before
    // the window is pointed at the file.
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(ShopperList::serialize(entries)) < 0)
        return false;
    // Closed first so the bytes are on disk before the window reads the file in keepListIn.
    file.close();
    window.keepListIn(file.fileName());
    return true;
}

// Each row pairs an offer's start time with the clock's time. It gives the expected refusal and,
// for an accepted offer, the seconds between the clock and the start kept.
void TestShopperListController::aReminderThatCannotComeTrueIsRefused_data()
{
    QTest::addColumn<QByteArray>("time");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<Refusal>("refusal");
    // In how many seconds an offer taken starts.
    QTest::addColumn<qint64>("startsIn");
    QTest::newRow("an offer starting later today is taken")
        << QByteArray("10:00") << QTime(9, 0) << Refusal::None << qint64(3600);
    QTest::newRow("an offer starting in a second is taken")
        << QByteArray("10:00") << QTime(9, 59, 59) << Refusal::None << qint64(1);
    QTest::newRow("an offer in its start second has started")
        << QByteArray("10:00") << QTime(10, 0) << Refusal::Started << qint64(0);
    QTest::newRow("an offer whose start has passed has started")
        << QByteArray("10:00") << QTime(13, 0) << Refusal::Started << qint64(0);
    // The start is taken as the next day's 00:02, so from 23:58 it is 4 minutes, or 240 seconds,
    // away. The following row shows the reverse: 23:58 seen at 0:02 counts as passed, not as the
    // next night.
    QTest::newRow("an offer just after midnight seen before midnight starts in minutes")
        << QByteArray("00:02") << QTime(23, 58) << Refusal::None << qint64(240);
    QTest::newRow("an offer just before midnight seen after midnight has started")
        << QByteArray("23:58") << QTime(0, 2) << Refusal::Started << qint64(0);
    QTest::newRow("an offer without a time has no start")
        << QByteArray() << QTime(9, 0) << Refusal::NoStartTime << qint64(0);
    // An hour and minute outside the clock's range are treated like a missing time, not as a start
    // that has passed.
    QTest::newRow("a time that names no moment is no start")
        << QByteArray("25:61") << QTime(9, 0) << Refusal::NoStartTime << qint64(0);
}

void TestShopperListController::aReminderThatCannotComeTrueIsRefused()
{
    QFETCH(QByteArray, time);
    QFETCH(QTime, now);
    QFETCH(Refusal, refusal);
    QFETCH(qint64, startsIn);
    // Sets the clock to the row's time on Today.
    m_clock.set(QDateTime(Today, now));
    QSignalSpy changes(m_lists.get(), &ShopperListController::listChanged);
    // refusalOf must agree with what setChosen then does, since the menu relies on the first to
    // predict the second.
    QCOMPARE(m_lists->refusalOf(time), refusal);
    QCOMPARE(m_lists->setChosen(offer("https://item.example/1.htm", time), true), refusal);
    // Only an accepted offer adds one entry and emits listChanged once. A refused one leaves the
    // list and the signal untouched.
    QCOMPARE(m_lists->list().entries().size(), std::size_t(refusal == Refusal::None ? 1 : 0));
    QCOMPARE(changes.count(), refusal == Refusal::None ? 1 : 0);
    // Each refusal has a text for the user. An accepted entry keeps start = clock + startsIn; for
    // example, 9:59:59 with "10:00" gives 1.
    if (refusal != Refusal::None)
        QVERIFY(!ShopperListController::refusalText(refusal).isEmpty());
    else
        QCOMPARE(m_lists->list().entries().front().start - QDateTime(Today, now).toSecsSinceEpoch(),
                 startsIn);
}

// The clock at 11:00 puts the row's 10:00 offer in the past, so 提醒我 must be refused.
void TestShopperListController::theRowMenuRefusesWithATipAndAddsNothing()
{
    FeedTable feeds;
    MainWindow window(feeds, {"http://127.0.0.1:9/", ""});
    FixedClock clock(QDateTime(Today, QTime(11, 0)));
    window.setClock(clock);
    ItemTable &table = window.itemTable();
    table.writeHeader();
    table.insertRow("10:00", 1);
    table.setCell(1, Column::Name, GBK("已开始的商品"));
    table.setCell(1, Column::ItemUrl, "https://item.example/1.htm");
    QTRY_COMPARE(window.grid()->model()->rowCount(), 1);
    window.grid()->setCurrentIndex(window.grid()->model()->index(0, 1));
    QSignalSpy asked(window.rowMenu(), &RowMenu::remindAsked);
    // Runs inside the menu's own loop, which keyClick enters when the Menu key opens the popup. It
    // triggers the entry by its text and then closes the menu, so keyClick can return.
    QTimer::singleShot(0, [] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction *action : menu->actions()) {
            if (action->text() == QStringLiteral("提醒我"))
                action->trigger();
        }
        menu->close();
    });
    QTest::keyClick(window.grid(), Qt::Key_Menu);
    // The refusal happens before RowMenu emits remindAsked, so nothing reaches the list.
    QCOMPARE(asked.count(), 0);
    QVERIFY(window.shopperList().entries().empty());
    auto *tip = window.findChild<QLabel *>(QStringLiteral("提醒拒绝提示"));
    QVERIFY(tip);
    QTRY_VERIFY(tip->isVisible());
    QCOMPARE(tip->text(), QStringLiteral("已经开始，无法提醒"));
    // The tip shows its text as plain text, not rich text.
    QCOMPARE(tip->textFormat(), Qt::PlainText);
}

void TestShopperListController::aCompletedCollectionKeepsEntriesTrue_data()
{
    // The cells the collection reports, followed by the fields and missing flag the entry must
    // show afterwards.
    QTest::addColumn<ItemTable::Cells>("found");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("price");
    QTest::addColumn<QByteArray>("stock");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<bool>("missing");
    const QByteArray address = "https://item.example/1.htm";
    QTest::newRow("an entry the table holds takes its row's fields")
        << row("10:00", GBK("新名字"), GBK("￥8.00"), "3", address) << GBK("新名字") << GBK("￥8.00")
        << QByteArray("3") << at(10, 0) << false;
    QTest::newRow("a moved offer takes its new start")
        << row("11:30", GBK("商品"), GBK("￥9.90"), "5", address) << GBK("商品") << GBK("￥9.90")
        << QByteArray("5") << at(11, 30) << false;
    // An empty time from the table does not overwrite the start that was already kept.
    QTest::newRow("a row whose time names no moment keeps the start known")
        << row("", GBK("商品"), GBK("￥9.90"), "5", address) << GBK("商品") << GBK("￥9.90")
        << QByteArray("5") << at(10, 0) << false;
    // The row is for another address, so the entry keeps every field and is marked missing.
    QTest::newRow("an entry the collection did not find keeps its last known fields")
        << row("12:00", GBK("别的商品"), GBK("￥1.00"), "0", "https://item.example/2.htm") << GBK("商品")
        << GBK("￥9.90") << QByteArray("5") << at(10, 0) << true;
}

void TestShopperListController::aCompletedCollectionKeepsEntriesTrue()
{
    QFETCH(ItemTable::Cells, found);
    const QByteArray address = "https://item.example/1.htm";
    choose(offer(address, "10:00"));
    QSignalSpy changes(m_lists.get(), &ShopperListController::listChanged);
    // The collection is given as a map from each address to its row's cells.
    m_lists->collected({{found[Column::ItemUrl], found}});
    // The update arrives through the event loop, so wait runs the loop until listChanged fires.
    QVERIFY(changes.wait());
    const Entry *entry = m_lists->list().find(address);
    QVERIFY(entry);
    QTEST(entry->name, "name");
    QTEST(entry->price, "price");
    QTEST(entry->stock, "stock");
    QTEST(entry->start, "start");
    QTEST(m_lists->isMissing(address), "missing");
    // Refreshing fields never clears the user's choice.
    QVERIFY(entry->chosen);
}

void TestShopperListController::anEntryFoundAgainIsNoLongerMissing()
{
    const QByteArray address = "https://item.example/1.htm";
    choose(offer(address, "10:00"));
    QSignalSpy changes(m_lists.get(), &ShopperListController::listChanged);
    // An empty completed collection marks every entry as not found.
    m_lists->collected({});
    QVERIFY(changes.wait());
    QVERIFY(m_lists->isMissing(address));
    // A stock refresh reads only the rows the table has: it says nothing of what is missing.
    m_lists->stocksRefreshed({});
    // Lets any queued work from the refresh run before the check.
    QTest::qWait(0);
    QVERIFY(m_lists->isMissing(address));
    // A later collection that holds the address clears the mark.
    m_lists->collected({{address, row("10:00", GBK("商品"), GBK("￥9.90"), "5", address)}});
    QVERIFY(changes.wait());
    QVERIFY(!m_lists->isMissing(address));
}

void TestShopperListController::aStockRefreshUpdatesTheStockOnly()
{
    const QByteArray address = "https://item.example/1.htm";
    choose(offer(address, "10:00"));
    QSignalSpy changes(m_lists.get(), &ShopperListController::listChanged);
    // The row brings a new name, start and price, but only its stock may be taken.
    m_lists->stocksRefreshed({{address, row("11:00", GBK("新名字"), GBK("￥1.00"), "0", address)}});
    QVERIFY(changes.wait());
    const Entry *entry = m_lists->list().find(address);
    QCOMPARE(entry->stock, QByteArray("0"));
    QCOMPARE(entry->name, GBK("商品"));
    QCOMPARE(entry->start, at(10, 0));
}

void TestShopperListController::theUpdatesReachTheFile()
{
    const QString path = m_dir.filePath("list.json");
    m_lists->keepIn(path);
    const QByteArray address = "https://item.example/1.htm";
    choose(offer(address, "10:00"));
    m_lists->collected({{address, row("10:00", GBK("新名字"), GBK("￥8.00"), "3", address)}});
    QTRY_COMPARE(m_lists->list().find(address)->name, GBK("新名字"));
    // The file is read only after finish(), which the test relies on to have written the last
    // change.
    m_lists->finish();
    const auto read = ShopperList::read(path);
    QVERIFY(read && read->size() == 1);
    QCOMPARE(read->front().name, GBK("新名字"));
    QCOMPARE(read->front().price, GBK("￥8.00"));
}

void TestShopperListController::theListWindowsMenuChangesAndDeletes()
{
    const QByteArray address = "https://item.example/1.htm";
    Entry entry = offer(address, "10:00");
    choose(entry);
    m_lists->setWatched(entry, true);
    m_lists->setOpensAtStart(address, true);
    QVERIFY(m_lists->list().find(address)->opensAtStart);
    // Dropping the reminder keeps the entry while it is still watched.
    m_lists->setChosen(address, false);
    QVERIFY(!m_lists->list().find(address)->chosen);
    QVERIFY(m_lists->list().find(address)->watched);
    m_lists->remove(address);
    QVERIFY(m_lists->list().entries().empty());
    // Removing the entry also drops its stock from the restock watch.
    QVERIFY(!m_watch->knownStocks().contains(address));
    // 到点打开 for an offer that has started could not come true.
    m_lists->setWatched(entry, true);
    // One minute past the entry's 10:00 start.
    m_clock.set(QDateTime(Today, QTime(10, 1)));
    m_lists->setOpensAtStart(address, true);
    QVERIFY(!m_lists->list().find(address)->opensAtStart);
}

// The kept entry for offers[3] has an old name and a late time, which the collection must replace.
// The second entry's address is not in the marketplace.
void TestShopperListController::aCollectionFromTheMarketplaceUpdatesTheList()
{
    SampleMarketplace market;
    QVERIFY(market.start());
    const std::vector<SampleOffer> offers = market.offers();
    FeedTable feeds;
    MainWindow window(feeds, {market.indexUrl(), ""});
    Entry known = offer(offers[3].itemUrl, "23:59", GBK("旧名字"));
    known.chosen = true;
    Entry gone = offer("http://127.0.0.1:9/gone.htm", "23:59", GBK("已下架"));
    gone.watched = true;
    QVERIFY(keepList(window, "collected.json", {known, gone}));
    window.findChild<QPushButton *>("按钮刷新")->click();
    // Waiting for the not-found mark also waits for the collection to complete, so the checks
    // below see its result.
    QTRY_VERIFY_WITH_TIMEOUT(window.listController()->isMissing(gone.address), 20000);
    const Entry *entry = window.shopperList().find(offers[3].itemUrl);
    QVERIFY(entry);
    QCOMPARE(entry->name, offers[3].name);
    QCOMPARE(entry->price, offers[3].price);
    QCOMPARE(entry->time, offers[3].startTime);
    QCOMPARE(entry->stock, offers[3].stock);
    QVERIFY(!window.listController()->isMissing(offers[3].itemUrl));
    QVERIFY(window.listController()->isMissing(gone.address));
    QCOMPARE(window.shopperList().find(gone.address)->name, GBK("已下架"));
}

void TestShopperListController::aFailedCollectionChangesNothing()
{
    FeedTable feeds;
    // Nothing answers as a marketplace at this index address, so the refresh fails.
    MainWindow window(feeds, {"http://127.0.0.1:9/", ""});
    Entry kept = offer("https://item.example/1.htm", "23:59");
    kept.chosen = true;
    QVERIFY(keepList(window, "failed.json", {kept}));
    QSignalSpy changes(window.listController(), &ShopperListController::listChanged);
    window.findChild<QPushButton *>("按钮刷新")->click();
    QTRY_COMPARE(window.jobs().pendingCount(), 0);
    // Lets any queued list update arrive before the count is taken.
    QCoreApplication::processEvents();
    QCOMPARE(changes.count(), 0);
    QVERIFY(!window.listController()->isMissing(kept.address));
    QCOMPARE(window.shopperList().find(kept.address)->name, kept.name);
}

// A chosen offer marked 到点打开 in the list file, which the empty table of a new start does not hold.
void TestShopperListController::aListReadAtStartAlertsAndOpensBeforeTheFirstRefresh()
{
    FeedTable feeds;
    MainWindow window(feeds, {"http://127.0.0.1:9/", ""});
    // The window's own timer is stopped, so only the explicit onClockTick calls below drive the
    // clock.
    window.findChild<QTimer *>(QStringLiteral("时钟1"))->stop();
    FixedClock clock(QDateTime(Today, QTime(9, 50)));
    window.setClock(clock);
    Entry kept = offer("https://item.example/1.htm", "10:00");
    // offer() keeps the current real time as start, so the start is set to Today's 10:00 here.
    kept.start = at(10, 0);
    kept.chosen = true;
    kept.opensAtStart = true;
    QVERIFY(keepList(window, "restart.json", {kept}));
    OpenedUrls opened;
    // Catches every https address the window opens, instead of launching a browser.
    QDesktopServices::setUrlHandler("https", &opened, "open");
    QSignalSpy alerts(&window, &MainWindow::alerted);
    QSignalSpy starts(&window, &MainWindow::startAnnounced);
    // The repeated 9:55 and 10:00 ticks check that a second tick in the same second alerts or
    // announces nothing again.
    for (const QTime &time : {QTime(9, 50), QTime(9, 55), QTime(9, 55), QTime(10, 0), QTime(10, 0)}) {
        clock.set(QDateTime(Today, time));
        window.onClockTick();
    }
    // Removed before the comparisons, so a failing check does not leave the handler installed.
    QDesktopServices::unsetUrlHandler("https");
    QCOMPARE(alerts.count(), 1);
    QCOMPARE(alerts.at(0).at(0).value<QByteArrayList>(), QByteArrayList{"10:00"});
    QCOMPARE(starts.count(), 1);
    QCOMPARE(starts.at(0).at(0).value<QByteArrayList>(), QByteArrayList{kept.name});
    // The offer's page is opened exactly once, at its start, even though the table never held its
    // row.
    QCOMPARE(opened.urls, QStringList{QString::fromLatin1(kept.address)});
}

// Creates the application the widgets need and runs each private slot as a test. The moc include
// follows because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestShopperListController)
#include "test_shopperlistcontroller.moc"
