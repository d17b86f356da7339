/*
 * Runs CollectJob against LoopbackSite pages, a SampleMarketplace or a server that never answers,
 * then checks what lands in ItemTable, FeedTable and FakeWindow. A run reads the index page into
 * feed slots and walks each filled slot's feed to its listing pages. It follows next-page links as
 * it meets them, appends one row per offer block and completes rows from item pages fetched side
 * by side. The window gets a Collecting status, progress steps and a closing offer count.
 * Cancelling through a CancelToken or JobQueue::shutdown ends the run without that count.
 */
#include "CollectFixtures.h"

#include "collect/CollectJob.h"
#include "collect/FeedTable.h"
#include "core/CancelToken.h"
#include "core/ItemTable.h"
#include "core/JobQueue.h"
#include "core/Text.h"
#include "tools/sample-marketplace/SampleMarketplace.h"

#include <QTest>
#include <QThread>

#include <condition_variable>
#include <future>
#include <memory>
#include <thread>

#include <poll.h>

// Whole collection runs against a marketplace served on a loopback port: the feeds found on the
// index page, the rows in crawl order, the item pages, slots of earlier runs, progress and cancelling.
class TestCollect : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void discoverFeeds_data();
    void discoverFeeds();
    void rowsFollowTheCrawlOrderAcrossNextPages();
    void itemPageCompletesTheRow_data();
    void itemPageCompletesTheRow();
    void slotsOfEarlierRunsAreNotRead_data();
    void slotsOfEarlierRunsAreNotRead();
    void progressOfSlot29Of100Is28();
    void noRadioButtonCheckedGivesNoRows();
    void cancelStopsTheRunPromptly();
    void sampleMarketplaceIsCollectedWhole_data();
    void sampleMarketplaceIsCollectedWhole();
    void aSlowItemPageHoldsBackNoOtherRow();
    void closingMidRunAbortsTheTransfers();
    void aRunQueuedBehindAnotherIsWhole();

private:
    // An index page naming one feed whose listing page holds these lines.
    void serveOneFeed(const QList<QByteArray> &listing)
    {
        // The index's single feed line points at /feed, whose body points at /list.
        m_site.setPage("/", crlfLines({feedLine(m_site.url("/feed"))}));
        m_site.setPage("/feed", feedBody(m_site.url("/list")));
        m_site.setPage("/list", crlfLines(listing));
    }

    // Shared by every test and cleared before and after each one; tests that must delay a reply
    // install a generator on it in place of a fixed page.
    LoopbackSite m_site;
};

void TestCollect::init()
{
    m_site.clear();
}

void TestCollect::cleanup()
{
    m_site.clear();
}

void TestCollect::discoverFeeds_data()
{
    QTest::addColumn<QList<QByteArray>>("indexLines");
    QTest::addColumn<QList<QByteArray>>("expectedSlots");

    QTest::newRow("each feed line fills the next slot")
        << QList<QByteArray>{"<ul>", feedLine("/f1"), "<p>", feedLine("/f2"), "</ul>"}
        << QList<QByteArray>{"/f1", "/f2"};
    // Only the first data-url value of a line is kept, so /f2 is lost.
    QTest::newRow("a line with two attributes stores the first value")
        << QList<QByteArray>{"<a data-url=\"/f1\"><b data-url=\"/f2\">"} << QList<QByteArray>{"/f1"};
    // The line is recognised only by the lower-case name, so DATA-URL alone takes no slot and /f1
    // moves up to slot 1.
    QTest::newRow("the attribute name in capitals makes no feed line")
        << QList<QByteArray>{"<li DATA-URL=\"/f0\">", feedLine("/f1")} << QList<QByteArray>{"/f1"};
    // Single quotes still make the line a feed line and take slot 1, but no double-quoted value is
    // cut from it, so slot 1 holds empty text.
    QTest::newRow("a single-quoted attribute takes a slot with an empty text")
        << QList<QByteArray>{"<li data-url='/f0'>", feedLine("/f1")}
        << QList<QByteArray>{QByteArray(), "/f1"};
    // The lower-case name marks the line, while the value comes from the upper-case pair, so the
    // quoted pair is found without regard to case.
    QTest::newRow("a value pair found in any case is still cut")
        << QList<QByteArray>{"<li data-url class=x DATA-URL=\"/f1\">"} << QList<QByteArray>{"/f1"};

    QList<QByteArray> many;
    QList<QByteArray> hundred;
    // 102 feed lines; hundred keeps only the first FeedTable::SlotCount of them, /f1 to /f100.
    for (int k = 1; k <= 102; ++k) {
        many.append(feedLine("/f" + QByteArray::number(k)));
        if (k <= FeedTable::SlotCount)
            hundred.append("/f" + QByteArray::number(k));
    }
    QTest::newRow("feed lines beyond the hundredth are left out") << many << hundred;
}

void TestCollect::discoverFeeds()
{
    QFETCH(QList<QByteArray>, indexLines);
    QFETCH(QList<QByteArray>, expectedSlots);

    m_site.setPage("/", crlfLines(indexLines));
    ItemTable table;
    FeedTable feeds;
    // Every slot starts as "stale" so the checks can see which slots discoverFeeds writes and
    // which it leaves.
    for (int k = 1; k <= FeedTable::SlotCount; ++k)
        feeds.setSlot(k, "stale");
    FakeWindow window;
    const CancelToken cancel;
    CollectJob job(table, feeds, window, cancel, m_site.url("/"));

    // The return is the number of feed lines kept, and slot k holds the k-th kept value.
    QCOMPARE(job.discoverFeeds(), expectedSlots.size());
    for (int k = 1; k <= expectedSlots.size(); ++k)
        QCOMPARE(feeds.slot(k), expectedSlots.at(k - 1));
    // The slot after the last written one keeps "stale", so slots past the found lines are not
    // cleared; with all 100 filled, slot 101 lies outside the table and reads as empty.
    QCOMPARE(feeds.slot(expectedSlots.size() + 1),
             expectedSlots.size() < FeedTable::SlotCount ? QByteArray("stale") : QByteArray());
    // discoverFeeds also writes the header cell at row 0, column 0.
    QCOMPARE(table.getCell(0, 0), GBK("时间"));
}

void TestCollect::rowsFollowTheCrawlOrderAcrossNextPages()
{
    // Page A: block a1, a next-page link to B, block a2. B's notice line also links to C.
    const PageOffer a1 = offer("a1", m_site.url("/item/a1")), a2 = offer("a2", m_site.url("/item/a2"));
    const PageOffer b1 = offer("b1", m_site.url("/item/b1")), c1 = offer("c1", m_site.url("/item/c1"));
    m_site.setPage("/", crlfLines({"<html>", feedLine(m_site.url("/feed"))}));
    m_site.setPage("/feed", feedBody(m_site.url("/list?p=1")));
    m_site.setPage("/list?p=2&q=b", crlfLines(offerBlockLines(b1, nextPageLine(m_site.url("/list?p=3")))));
    m_site.setPage("/list?p=3", crlfLines(offerBlockLines(c1)));
    // Served at the literal "&amp;" path: page A writes its link with "&amp;", so this page is
    // fetched only if the entity is not turned into "&", and its offer must not appear.
    m_site.setPage("/list?p=2&amp;q=b", crlfLines(offerBlockLines(offer("wrong page", {}))));
    m_site.setPage("/item/a1", itemPage("57", "2", "http://qr.example/a1.png"));
    m_site.setPage("/item/b1", itemPage("3", "12", "http://qr.example/b1.png"));
    m_site.setPage("/item/c1", itemPage("0", "2", "http://qr.example/c1.png"));
    // a2's item page is missing: its row keeps the listing fields.

    ItemTable table;
    FeedTable feeds;
    FakeWindow window;
    const CancelToken cancel;
    m_site.setPage("/list?p=1", crlfLines(offerBlockLines(a1) +
                                          QList<QByteArray>{nextPageLine(m_site.url("/list?p=2&amp;q=b"))} +
                                          offerBlockLines(a2)));
    CollectJob(table, feeds, window, cancel, m_site.url("/")).run();

    const auto rows = table.snapshot();
    // Header plus four offers: the next-page link between a1 and a2 is followed at once, so B's b1
    // and C's c1 come before a2.
    QCOMPARE(rows.size(), size_t(5));
    using Cells = ItemTable::Cells;
    // Column layout: 0 start time, 1 name, 2 price, 3 source, 4 mobile flag, 5 stock, 7 item URL,
    // 8 picture URL, 10 regular price, 11 QR code; columns 6 and 9 stay empty.
    const auto expectedRow = [](const PageOffer &o, const QByteArray &mobile, const QByteArray &stock,
                                const QByteArray &qrcode) {
        return Cells{{o.startTime,
                      o.name,
                      o.price,
                      o.source,
                      mobile,
                      stock,
                      {},
                      o.itemUrl,
                      o.pictureUrl,
                      {},
                      o.regularPrice,
                      qrcode}};
    };
    QCOMPARE(rows[1], expectedRow(a1, GBK("是"), "57", "http://qr.example/a1.png"));
    // b1's platform is 12, so it gets no mobile flag; c1's stock 0 is kept as text.
    QCOMPARE(rows[2], expectedRow(b1, {}, "3", "http://qr.example/b1.png"));
    QCOMPARE(rows[3], expectedRow(c1, GBK("是"), "0", "http://qr.example/c1.png"));
    QCOMPARE(rows[4], expectedRow(a2, {}, {}, {}));
    // OfferCount counts the four offer rows, not the header.
    QCOMPARE(window.statuses(), (QList<JobStatus>{{JobStatus::Collecting}, {JobStatus::OfferCount, 4}}));
    // One feed gives only the start and end steps.
    QCOMPARE(window.progress(), (QList<long long>{0, 100}));
}

void TestCollect::itemPageCompletesTheRow_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("mobile");
    QTest::addColumn<QByteArray>("stock");
    QTest::addColumn<QByteArray>("qrcode");

    const QByteArray qr = "http://qr.example/q.png";
    QTest::newRow("platform 2 marks a mobile flash sale")
        << itemPage("57", "2", qr) << GBK("是") << QByteArray("57") << qr;
    QTest::newRow("platform 12 is not 2")
        << itemPage("57", "12", qr) << QByteArray() << QByteArray("57") << qr;
    // The platform must be exactly "2": a blank on either side, like "12", leaves the mobile
    // column empty.
    QTest::newRow("a blank before the 2 is not 2")
        << itemPage("57", " 2", qr) << QByteArray() << QByteArray("57") << qr;
    QTest::newRow("a blank after the 2 is not 2")
        << itemPage("57", "2 ", qr) << QByteArray() << QByteArray("57") << qr;
    // Stock is cut from the J_SpanStock span; with no platform and no QR-code address, those
    // columns stay empty.
    QTest::newRow("a page without the platform leaves the flag empty")
        << QByteArray("<span id=\"J_SpanStock\" class=\"count\">8") + GBK("</span>件") << QByteArray()
        << QByteArray("8") << QByteArray();
    // The flag is still set from the platform, but a QR-code address followed by LF alone is not
    // cut, and with no stock span the stock stays empty.
    QTest::newRow("a QR-code address ended by LF alone is not found")
        << QByteArray("seckill_platform:2,QrcodeImgUrl:'http://qr.example/q.png'\n") << GBK("是")
        << QByteArray() << QByteArray();
    QTest::newRow("an empty item page leaves stock and QR code empty")
        << QByteArray() << QByteArray() << QByteArray() << QByteArray();
}

void TestCollect::itemPageCompletesTheRow()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, mobile);
    QFETCH(QByteArray, stock);
    QFETCH(QByteArray, qrcode);

    m_site.setPage("/item", page);
    ItemTable table;
    // A row already present: appendItem must add after it, so the new row is row 2 and rowCount
    // counts the header plus two.
    table.insertRow("earlier", 1);
    FeedTable feeds;
    FakeWindow window;
    const CancelToken cancel;
    // ListingBlock fields in the order used here: start time, item URL, picture, name, price,
    // regular price, source.
    ListingBlock block{{}, m_site.url("/item"), "pic", "name", "price", "regular", "source"};
    // No index URL is needed: the test drives appendItem and completeItems directly, and they
    // fetch only the block's item URL.
    CollectJob job(table, feeds, window, cancel, {});
    job.appendItem(block);
    // completeItems fetches the item page and fills the mobile, stock and QR-code columns of the
    // appended row.
    job.completeItems();

    QCOMPARE(table.rowCount(), 3);
    const ItemTable::Cells expected{{{},
                                     "name",
                                     "price",
                                     "source",
                                     mobile,
                                     stock,
                                     {},
                                     m_site.url("/item"),
                                     "pic",
                                     {},
                                     "regular",
                                     qrcode}};
    QCOMPARE(table.snapshot().at(2), expected);
}

void TestCollect::slotsOfEarlierRunsAreNotRead_data()
{
    QTest::addColumn<QList<QByteArray>>("firstFeeds");
    QTest::addColumn<QList<QByteArray>>("secondFeeds");
    QTest::addColumn<QList<long long>>("progress");
    QTest::addColumn<QList<QByteArray>>("rows");

    // With three filled slots the steps match (k − 1) × 100 / n, truncated, for slots k = 2 and 3
    // of n = 3: 33 and 66 after the starting 0, then 100 at the end. Slots 4 and 5 still hold f4
    // and f5 from the first run but are not read.
    QTest::newRow("three feed lines after five read only the three")
        << QList<QByteArray>{"f1", "f2", "f3", "f4", "f5"} << QList<QByteArray>{"g1", "g2", "g3"}
        << QList<long long>{0, 33, 66, 100} << QList<QByteArray>{"g1", "g2", "g3"};
    // The empty middle slot adds no step, so 33 is absent, and slot 3 gives (3 − 1) × 100 / 3 =
    // 66.
    QTest::newRow("an empty slot of this run is skipped, a filled one of an earlier run is not read")
        << QList<QByteArray>{"f1", "f2", "f3", "f4", "f5"} << QList<QByteArray>{"g1", {}, "g3"}
        << QList<long long>{0, 66, 100} << QList<QByteArray>{"g1", "g3"};
}

void TestCollect::slotsOfEarlierRunsAreNotRead()
{
    QFETCH(QList<QByteArray>, firstFeeds);
    QFETCH(QList<QByteArray>, secondFeeds);
    QFETCH(QList<long long>, progress);
    QFETCH(QList<QByteArray>, rows);

    // Each feed names a listing of one offer named after the feed; an empty name is a
    // feed line in single quotes, which leaves its slot empty.
    const auto indexFor = [this](const QList<QByteArray> &feedNames) {
        QList<QByteArray> lines;
        for (const QByteArray &name : feedNames) {
            lines.append(name.isEmpty() ? QByteArray("<li data-url='x'>")
                                        : feedLine(m_site.url("/feed/" + name)));
            if (!name.isEmpty()) {
                m_site.setPage("/feed/" + name, feedBody(m_site.url("/list/" + name)));
                m_site.setPage("/list/" + name, crlfLines(offerBlockLines(offer(name, {}))));
            }
        }
        return crlfLines(lines);
    };
    ItemTable table;
    FeedTable feeds;
    const CancelToken cancel;
    FakeWindow firstWindow;
    m_site.setPage("/", indexFor(firstFeeds));
    // The first run fills slots 1 to 5 and their rows.
    CollectJob(table, feeds, firstWindow, cancel, m_site.url("/")).run();

    FakeWindow window;
    m_site.setPage("/", indexFor(secondFeeds));
    // The table and FeedTable are the same ones, while a fresh window records only this run's
    // progress.
    CollectJob(table, feeds, window, cancel, m_site.url("/")).run();
    QCOMPARE(window.progress(), progress);
    // Only the second run's offers remain, so a run does not add to the rows of an earlier one.
    QCOMPARE(names(table), rows);
}

void TestCollect::progressOfSlot29Of100Is28()
{
    // 100 feed lines of which only the 29th names a feed.
    QList<QByteArray> lines(FeedTable::SlotCount, QByteArray("<li data-url='x'>"));
    // Index 28 is the 29th line.
    lines[28] = feedLine(m_site.url("/feed"));
    m_site.setPage("/", crlfLines(lines));
    // The feed names no listing, so the run reaches only the step for that slot: (29 − 1) × 100 /
    // 100 = 28.
    m_site.setPage("/feed", feedBody("none"));
    ItemTable table;
    FeedTable feeds;
    FakeWindow window;
    const CancelToken cancel;
    CollectJob(table, feeds, window, cancel, m_site.url("/")).run();
    QCOMPARE(window.progress(), (QList<long long>{0, 28, 100}));
}

void TestCollect::noRadioButtonCheckedGivesNoRows()
{
    m_site.setPage("/", crlfLines({feedLine(m_site.url("/feed"))}));
    m_site.setPage("/feed", feedBody(m_site.url("/list")));
    m_site.setPage("/list", crlfLines(offerBlockLines(offer("x", {}))));
    ItemTable table;
    FeedTable feeds;
    FakeWindow window;
    // With the price option unchecked, no offer row is written: only the header remains and the
    // count is 0.
    window.priceChecked = false;
    const CancelToken cancel;
    CollectJob(table, feeds, window, cancel, m_site.url("/")).run();
    QCOMPARE(table.rowCount(), 1);
    QCOMPARE(window.statuses(), (QList<JobStatus>{{JobStatus::Collecting}, {JobStatus::OfferCount, 0}}));
}

void TestCollect::cancelStopsTheRunPromptly()
{
    // The first item page and the second feed stall until the test ends: the walk waits on the
    // feed while the item page is in flight beside it. Cancelling must end the run without
    // waiting for either and without touching the window again. The server's threads may still
    // be inside the stalled replies when the test returns: they own their share of the state.
    struct Stall
    {
        std::mutex mutex;
        std::condition_variable changed;
        int stalled = 0;       // guarded by mutex
        bool released = false; // guarded by mutex
    };
    const auto stall = std::make_shared<Stall>();
    const QByteArray secondFeed = feedBody(m_site.url("/list2"));
    m_site.setGenerator([stall, secondFeed](const std::string &target) -> std::optional<QByteArray> {
        // Returning nullopt leaves the answer to the pages set with setPage.
        if (target != "/item/1" && target != "/feed2")
            return std::nullopt;
        std::unique_lock lock(stall->mutex);
        // Each stalled request counts itself and wakes the test, which waits until both the item
        // page and the second feed are in flight.
        ++stall->stalled;
        stall->changed.notify_all();
        // The 60-second bound lets a server thread finish on its own if the release never comes.
        stall->changed.wait_for(lock, std::chrono::seconds(60), [&] { return stall->released; });
        // Once released, /feed2 answers with a feed naming /list2; the check below shows it was
        // never followed.
        return target == "/feed2" ? secondFeed : QByteArray();
    });
    m_site.setPage("/", crlfLines({feedLine(m_site.url("/feed")), feedLine(m_site.url("/feed2"))}));
    m_site.setPage("/feed", feedBody(m_site.url("/list")));
    m_site.setPage("/list", crlfLines(offerBlockLines(offer("one", m_site.url("/item/1"))) +
                                      offerBlockLines(offer("two", m_site.url("/item/2")))));
    ItemTable table;
    FeedTable feeds;
    FakeWindow window;
    CancelToken cancel;
    CollectJob job(table, feeds, window, cancel, m_site.url("/"));
    // A thread the sanitizers see joined, so that the job's last steps come before the checks.
    std::promise<void> returned;
    std::jthread thread([&] {
        job.run();
        returned.set_value();
    });
    {
        std::unique_lock lock(stall->mutex);
        // Cancelling only after both stalls are reached makes the cancel land while the walk and
        // an item fetch are both blocked.
        QVERIFY(stall->changed.wait_for(lock, std::chrono::seconds(30), [&] { return stall->stalled == 2; }));
    }
    cancel.cancel();
    // A bounded wait: a run that ignores the cancel shows up as ended being false rather than as a
    // hung test.
    const bool ended = returned.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    {
        std::lock_guard lock(stall->mutex);
        // Released whether or not the run ended, so the server threads and the job can finish and
        // the join need not wait out the stall.
        stall->released = true;
        stall->changed.notify_all();
    }
    thread.join();
    // Checked after the join, so the window and table are read with the job thread gone.
    QVERIFY(ended);
    // Nothing follows Collecting and no progress follows the first 0: the cancelled run wrote
    // nothing more to the window.
    QCOMPARE(window.statuses(), QList<JobStatus>{{JobStatus::Collecting}});
    QCOMPARE(window.progress(), QList<long long>{0});
    QVERIFY(!m_site.requests().contains("/list2"));
    QCOMPARE(table.getCell(1, 5), QByteArray()); // the stalled page wrote nothing
}

void TestCollect::sampleMarketplaceIsCollectedWhole_data()
{
    addWaysOfAnswering();
}

void TestCollect::sampleMarketplaceIsCollectedWhole()
{
    // Each data row picks a way of answering from addWaysOfAnswering.
    SampleMarketplace market(currentWayOfAnswering());
    QVERIFY(market.start());
    ItemTable table;
    FeedTable feeds;
    FakeWindow window;
    const CancelToken cancel;
    CollectJob(table, feeds, window, cancel, market.indexUrl()).run();

    // -1 means no row differs from the marketplace's offers.
    QCOMPARE(firstRowDifferingFrom(table, market.offers()), -1);
    QCOMPARE(window.statuses().last(), (JobStatus{JobStatus::OfferCount, market.offerCount()}));
    // More than one connection at once shows item pages are fetched in parallel; the upper bound
    // checks that no more than six are open together.
    QVERIFY2(market.mostConnectionsAtOnce() > 1, "item pages are read side by side");
    QVERIFY(market.mostConnectionsAtOnce() <= 6);
}

void TestCollect::aSlowItemPageHoldsBackNoOtherRow()
{
    // The first row's item page is answered only when the test says so.
    struct Hold
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false; // guarded by mutex
    };
    const auto hold = std::make_shared<Hold>();
    const QByteArray slowPage = itemPage("1", "2", "http://qr.example/1.png");
    m_site.setGenerator([hold, slowPage](const std::string &target) -> std::optional<QByteArray> {
        if (target != "/item/1")
            return std::nullopt;
        std::unique_lock lock(hold->mutex);
        // The first item page's answer waits for the release, for up to 60 seconds.
        hold->changed.wait_for(lock, std::chrono::seconds(60), [&] { return hold->released; });
        return slowPage;
    });
    QList<QByteArray> listing;
    // Offers 2 to 4 get pages whose stock is their own number and whose platform 1 gives no mobile
    // flag; offer 1's page comes from the generator with stock 1 and platform 2.
    for (int k = 1; k <= 4; ++k) {
        const QByteArray number = QByteArray::number(k);
        listing += offerBlockLines(offer("offer " + number, m_site.url("/item/" + number)));
        if (k > 1)
            m_site.setPage("/item/" + number, itemPage(number, "1", {}));
    }
    serveOneFeed(listing);
    ItemTable table;
    FeedTable feeds;
    FakeWindow window;
    const CancelToken cancel;
    CollectJob job(table, feeds, window, cancel, m_site.url("/"));
    // run() goes on its own thread so the test can watch the table while row 1 is held.
    std::unique_ptr<QThread> thread(QThread::create([&] { job.run(); }));
    thread->start();
    const auto stocks = [&table] {
        QList<QByteArray> texts;
        for (int row = 1; row < table.rowCount(); ++row)
            texts.append(table.getCell(row, 5).value_or("absent"));
        return texts;
    };
    // Rows 2 to 4 complete while row 1's stock is still empty, so one slow page does not hold back
    // the others.
    QTRY_COMPARE_WITH_TIMEOUT(stocks(), (QList<QByteArray>{{}, "2", "3", "4"}), 30000);
    {
        std::lock_guard lock(hold->mutex);
        hold->released = true;
        hold->changed.notify_all();
    }
    QVERIFY(thread->wait(QDeadlineTimer(30000)));
    // After the release, row 1 is completed too and gets the mobile flag from platform 2.
    QCOMPARE(stocks(), (QList<QByteArray>{"1", "2", "3", "4"}));
    QCOMPARE(table.getCell(1, 4), GBK("是"));
    QCOMPARE(window.statuses().last(), (JobStatus{JobStatus::OfferCount, 4}));
}

void TestCollect::closingMidRunAbortsTheTransfers()
{
    // The item pages lie on a server that takes connections and never answers; the test
    // accepts them itself to see them end.
    testing::SilentServer silent;
    QList<QByteArray> listing;
    // Eight offers on the silent server, more than the six connections the test waits for.
    for (int k = 1; k <= 8; ++k)
        listing +=
            offerBlockLines(offer("offer " + QByteArray::number(k), silent.url() + QByteArray::number(k)));
    serveOneFeed(listing);
    ItemTable table;
    FeedTable feeds;
    FakeWindow window;
    JobQueue queue;
    std::atomic<bool> labelWritten{false};
    // The job runs on the queue's thread with the queue's CancelToken; labelWritten is atomic
    // because it is set there and read here.
    queue.enqueue([&](const CancelToken &cancel) {
        CollectJob(table, feeds, window, cancel, m_site.url("/")).run();
        labelWritten = window.statuses().size() > 1;
    });
    std::vector<int> connections;
    // Waits up to 30 seconds for each of six item requests to connect, and holds them unanswered.
    while (connections.size() < 6) {
        pollfd waiting{silent.descriptor(), POLLIN, 0};
        QVERIFY(::poll(&waiting, 1, 30000) == 1);
        connections.push_back(accept(silent.descriptor(), nullptr, nullptr));
    }
    // Shutting the queue down mid-run is the close that must abort the transfers.
    queue.shutdown();

    // Each transfer was aborted (its connection closed) and no seventh one was opened.
    const auto closed = [](int connection) {
        // Drains the request bytes without blocking; recv returns 0 only once the peer has closed,
        // while an open, idle connection returns -1.
        char request[4096];
        ssize_t got;
        while ((got = recv(connection, request, sizeof request, MSG_DONTWAIT)) > 0) {
        }
        return got == 0;
    };
    for (const int connection : connections) {
        QTRY_VERIFY_WITH_TIMEOUT(closed(connection), 30000);
        // The test accepted this descriptor, so it closes it here.
        close(connection);
    }
    pollfd more{silent.descriptor(), POLLIN, 0};
    // No connection waits to be accepted, so no seventh transfer was started after the abort.
    QCOMPARE(::poll(&more, 1, 0), 0);
    // The run's closing status was not written after the shutdown.
    QVERIFY(!labelWritten);
}

void TestCollect::aRunQueuedBehindAnotherIsWhole()
{
    MarketplaceOptions options;
    // Delays and broken item pages make the two runs' timings vary.
    options.jitterMs = 30;
    options.brokenItemPages = true;
    SampleMarketplace market(options);
    QVERIFY(market.start());
    ItemTable table;
    FeedTable feeds;
    FakeWindow window;
    JobQueue queue;
    std::atomic<int> runs{0};
    for (int k = 0; k < 2; ++k) {
        // Captured by reference: both runs write to the same table, FeedTable and window.
        queue.enqueue([&](const CancelToken &cancel) {
            CollectJob(table, feeds, window, cancel, market.indexUrl()).run();
            ++runs;
        });
    }
    // Waits for both jobs; runs counts how many returned.
    queue.waitUntilIdle();
    QCOMPARE(runs.load(), 2);
    // The table matches the offers after the second run, so that run left a whole set of rows.
    QCOMPARE(firstRowDifferingFrom(table, market.offers()), -1);
    // Each run ends with its own full OfferCount status.
    QCOMPARE(window.statuses().count(JobStatus{JobStatus::OfferCount, market.offerCount()}), 2);
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestCollect)
#include "test_collect.moc"
