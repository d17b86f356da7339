#include "CollectFixtures.h"
#include "RecordingWindowPort.h"

#include "collect/CollectJob.h"
#include "collect/FeedTable.h"
#include "core/CancelToken.h"
#include "core/ItemTable.h"
#include "core/Text.h"
#include "tools/sample-marketplace/SampleMarketplace.h"

#include <QTest>
#include <QThread>

#include <condition_variable>
#include <memory>

// Whole collection runs against a marketplace served on a loopback port.
class TestCollect : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void discoverFeeds_data();
    void discoverFeeds();
    void indexWithoutFeedsLeavesHeaderAndCountZero();
    void anIndexPageThatCannotBeReadIsReportedOnce_data();
    void anIndexPageThatCannotBeReadIsReportedOnce();
    void rowsFollowTheCrawlOrderAcrossNextPages();
    void itemPageCompletesTheRow_data();
    void itemPageCompletesTheRow();
    void staleSlotsAreReadAgain_data();
    void staleSlotsAreReadAgain();
    void progressOfSlot29Of100Is28();
    void chainThatComesBackEnds_data();
    void chainThatComesBackEnds();
    void pagesReachedTwiceAreReadOnce_data();
    void pagesReachedTwiceAreReadOnce();
    void twoFeedsNamingOneListingGiveItsRowsTwice();
    void longChainCompletesOnASmallStack();
    void noRadioButtonCheckedGivesNoRows();
    void cancelStopsTheRunPromptly();
    void feedNamingANonWebAddressReadsNothing_data();
    void feedNamingANonWebAddressReadsNothing();
    void sampleMarketplaceIsCollectedWhole();

private:
    LoopbackSite m_site;
};

namespace {

QByteArray feedLine(const QByteArray &address)
{
    return "<li class=\"tab\" data-url=\"" + address + "\">tab</li>";
}

PageOffer offer(const QByteArray &name, const QByteArray &itemUrl)
{
    return {"10:00", name, GBK("￥1.00"), GBK("￥20.00"), GBK("淘宝网"), itemUrl, "http://img.example/p.jpg"};
}

QList<QByteArray> names(const ItemTable &table)
{
    QList<QByteArray> result;
    for (const QByteArray &name : table.columnTexts(1))
        result.append(name);
    return result;
}

// A loopback address on which nothing listens: the port was free a moment ago.
QByteArray closedPortUrl()
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length);
    close(probe);
    return "http://127.0.0.1:" + QByteArray::number(ntohs(address.sin_port)) + "/";
}

} // namespace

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
    QTest::newRow("a line with two attributes stores the first value")
        << QList<QByteArray>{"<a data-url=\"/f1\"><b data-url=\"/f2\">"} << QList<QByteArray>{"/f1"};
    QTest::newRow("the attribute name in capitals makes no feed line")
        << QList<QByteArray>{"<li DATA-URL=\"/f0\">", feedLine("/f1")} << QList<QByteArray>{"/f1"};
    QTest::newRow("a single-quoted attribute takes a slot with an empty text")
        << QList<QByteArray>{"<li data-url='/f0'>", feedLine("/f1")}
        << QList<QByteArray>{QByteArray(), "/f1"};
    QTest::newRow("a value pair found in any case is still cut")
        << QList<QByteArray>{"<li data-url class=x DATA-URL=\"/f1\">"} << QList<QByteArray>{"/f1"};

    QList<QByteArray> many;
    QList<QByteArray> hundred;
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
    for (int k = 1; k <= FeedTable::SlotCount; ++k)
        feeds.setSlot(k, "stale");
    FakeWindow window;
    const CancelToken cancel;
    CollectJob job(table, feeds, window, cancel, m_site.url("/"));

    QCOMPARE(job.discoverFeeds(), expectedSlots.size());
    for (int k = 1; k <= expectedSlots.size(); ++k)
        QCOMPARE(feeds.slot(k), expectedSlots.at(k - 1));
    QCOMPARE(feeds.slot(expectedSlots.size() + 1),
             expectedSlots.size() < FeedTable::SlotCount ? QByteArray("stale") : QByteArray());
    QCOMPARE(table.getCell(0, 0), GBK("时间"));
    QCOMPARE(window.progress(), QList<long long>{0});
}

void TestCollect::indexWithoutFeedsLeavesHeaderAndCountZero()
{
    // No index page at all; a slot kept from an earlier run is not read either.
    ItemTable table;
    table.insertRow("old", 1);
    FeedTable feeds;
    feeds.setSlot(1, m_site.url("/old-feed"));
    FakeWindow window;
    const CancelToken cancel;
    CollectJob(table, feeds, window, cancel, m_site.url("/missing")).run();

    QCOMPARE(table.rowCount(), 1);
    QCOMPARE(table.getCell(0, 11), QByteArray("Qrcode"));
    QCOMPARE(window.progress(), QList<long long>{0});
    QCOMPARE(window.labels(), (QList<QByteArray>{GBK("数据载入中..."), GBK("秒杀商品数：0")}));
    QCOMPARE(m_site.requests(), QList<QByteArray>{"/missing"});
}

void TestCollect::anIndexPageThatCannotBeReadIsReportedOnce_data()
{
    QTest::addColumn<QByteArray>("indexUrl");
    QTest::addColumn<QByteArrayList>("messages");

    const QByteArray https = m_site.url("/").replace("http://", "https://");
    QTest::newRow("a refused connection")
        << closedPortUrl() << QByteArrayList{GBK("无法读取秒杀首页：连接被拒绝")};
    QTest::newRow("a host name that does not resolve")
        << QByteArray("http://no-such-host.invalid/")
        << QByteArrayList{GBK("无法读取秒杀首页：找不到服务器")};
    QTest::newRow("a TLS handshake that fails")
        << https << QByteArrayList{GBK("无法读取秒杀首页：安全连接失败")};
    QTest::newRow("an error status") << m_site.url("/missing")
                                     << QByteArrayList{GBK("无法读取秒杀首页：服务器返回错误 404")};
    QTest::newRow("a page that names no feed stays silent") << m_site.url("/plain") << QByteArrayList{};
    QTest::newRow("an empty page stays silent") << m_site.url("/empty") << QByteArrayList{};
}

void TestCollect::anIndexPageThatCannotBeReadIsReportedOnce()
{
    QFETCH(QByteArray, indexUrl);
    QFETCH(QByteArrayList, messages);
    m_site.setPage("/plain", "<html>\r\n<p>no offers today</p>\r\n</html>\r\n");
    m_site.setPage("/empty", "");
    ItemTable table;
    FeedTable feeds;
    feeds.setSlot(1, m_site.url("/old-feed"));
    RecordingWindowPort window;
    const CancelToken cancel;
    CollectJob(table, feeds, window, cancel, indexUrl).run();

    QCOMPARE(table.rowCount(), 1);
    QCOMPARE(table.getCell(0, 0), GBK("时间"));
    QCOMPARE(window.labels(), (QByteArrayList{GBK("数据载入中..."), GBK("秒杀商品数：0")}));
    QCOMPARE(window.messages(), messages);
    QVERIFY(!m_site.requests().contains("/old-feed"));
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
    QCOMPARE(rows.size(), size_t(5));
    using Cells = ItemTable::Cells;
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
    QCOMPARE(rows[2], expectedRow(b1, {}, "3", "http://qr.example/b1.png"));
    QCOMPARE(rows[3], expectedRow(c1, GBK("是"), "0", "http://qr.example/c1.png"));
    QCOMPARE(rows[4], expectedRow(a2, {}, {}, {}));
    QCOMPARE(window.labels(), (QList<QByteArray>{GBK("数据载入中..."), GBK("秒杀商品数：4")}));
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
    QTest::newRow("a blank before the 2 is not 2")
        << itemPage("57", " 2", qr) << QByteArray() << QByteArray("57") << qr;
    QTest::newRow("a blank after the 2 is not 2")
        << itemPage("57", "2 ", qr) << QByteArray() << QByteArray("57") << qr;
    QTest::newRow("a page without the platform leaves the flag empty")
        << QByteArray("<span id=\"J_SpanStock\" class=\"count\">8") + GBK("</span>件") << QByteArray()
        << QByteArray("8") << QByteArray();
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
    table.insertRow("earlier", 1);
    FeedTable feeds;
    FakeWindow window;
    const CancelToken cancel;
    ListingBlock block{{}, m_site.url("/item"), "pic", "name", "price", "regular", "source"};
    CollectJob(table, feeds, window, cancel, {}).appendItem(block);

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

void TestCollect::staleSlotsAreReadAgain_data()
{
    QTest::addColumn<QList<QByteArray>>("firstFeeds");
    QTest::addColumn<QList<QByteArray>>("secondFeeds");
    QTest::addColumn<QList<long long>>("progress");
    QTest::addColumn<QList<QByteArray>>("rows");

    QTest::newRow("three feed lines after five read expectedSlots 4 and 5 again")
        << QList<QByteArray>{"f1", "f2", "f3", "f4", "f5"} << QList<QByteArray>{"g1", "g2", "g3"}
        << QList<long long>{0, 33, 66, 100, 133, 166} << QList<QByteArray>{"g1", "g2", "g3", "f4", "f5"};
    QTest::newRow("a stale slot 5 after two feed lines is written as 250, empty expectedSlots skipped")
        << QList<QByteArray>{"f1", "f2", {}, {}, "f5"} << QList<QByteArray>{"g1", "g2"}
        << QList<long long>{0, 50, 100, 250} << QList<QByteArray>{"g1", "g2", "f5"};
}

void TestCollect::staleSlotsAreReadAgain()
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
    CollectJob(table, feeds, firstWindow, cancel, m_site.url("/")).run();

    FakeWindow window;
    m_site.setPage("/", indexFor(secondFeeds));
    CollectJob(table, feeds, window, cancel, m_site.url("/")).run();
    QCOMPARE(window.progress(), progress);
    QCOMPARE(names(table), rows);
}

void TestCollect::progressOfSlot29Of100Is28()
{
    // 100 feed lines of which only the 29th names a feed.
    QList<QByteArray> lines(FeedTable::SlotCount, QByteArray("<li data-url='x'>"));
    lines[28] = feedLine(m_site.url("/feed"));
    m_site.setPage("/", crlfLines(lines));
    m_site.setPage("/feed", feedBody("none"));
    ItemTable table;
    FeedTable feeds;
    FakeWindow window;
    const CancelToken cancel;
    CollectJob(table, feeds, window, cancel, m_site.url("/")).run();
    QCOMPARE(window.progress(), (QList<long long>{0, 28}));
}

void TestCollect::chainThatComesBackEnds_data()
{
    QTest::addColumn<QList<QByteArray>>("pages");
    QTest::addColumn<QList<QByteArray>>("rows");

    // Pairs of a page and the page it links to; each page holds one offer below its link.
    QTest::newRow("a page linking to itself is read once")
        << QList<QByteArray>{"a", "a"} << QList<QByteArray>{"a"};
    QTest::newRow("a cycle of three pages is read once round")
        << QList<QByteArray>{"a", "b", "b", "c", "c", "a"} << QList<QByteArray>{"c", "b", "a"};
}

void TestCollect::chainThatComesBackEnds()
{
    QFETCH(QList<QByteArray>, pages);
    QFETCH(QList<QByteArray>, rows);

    for (qsizetype k = 0; k < pages.size(); k += 2) {
        const QByteArray &name = pages.at(k);
        m_site.setPage("/list/" + name,
                       crlfLines(QList<QByteArray>{nextPageLine(m_site.url("/list/" + pages.at(k + 1)))} +
                                 offerBlockLines(offer(name, {}))));
    }
    ItemTable table;
    FeedTable feeds;
    FakeWindow window;
    const CancelToken cancel;
    CollectJob(table, feeds, window, cancel, {}).crawlListingPage(m_site.url("/list/a"));
    QCOMPARE(names(table), rows);
    QCOMPARE(m_site.requests().size(), rows.size());
}

void TestCollect::pagesReachedTwiceAreReadOnce_data()
{
    QTest::addColumn<QList<QByteArray>>("pages");
    QTest::addColumn<QList<QByteArray>>("rows");

    // Each page as its name and the pages it links to. A page's first link stands above its
    // offer, its further links below it.
    QList<QByteArray> twice;
    QList<QByteArray> levels;
    for (char page = 'a'; page < 'j'; ++page) {
        const QByteArray next(1, char(page + 1));
        twice.append(QByteArray(1, page) + '>' + next + ',' + next);
        levels.prepend(QByteArray(1, page));
    }
    twice.append("j>");
    levels.prepend("j");
    QTest::newRow("ten pages each linking twice to the next are read once each") << twice << levels;
    QTest::newRow("two paths to one page read it once, on the first")
        << QList<QByteArray>{"a>b,c", "b>d", "c>d", "d>"} << QList<QByteArray>{"d", "b", "a", "c"};
    QTest::newRow("a page linking to itself twice is read once")
        << QList<QByteArray>{"a>a,a"} << QList<QByteArray>{"a"};
}

void TestCollect::pagesReachedTwiceAreReadOnce()
{
    QFETCH(QList<QByteArray>, pages);
    QFETCH(QList<QByteArray>, rows);

    for (const QByteArray &page : pages) {
        const QByteArray name = page.left(page.indexOf('>'));
        const QList<QByteArray> links = page.mid(page.indexOf('>') + 1).split(',');
        QList<QByteArray> lines;
        for (qsizetype k = 0; k < links.size(); ++k) {
            if (k == 1)
                lines += offerBlockLines(offer(name, {}));
            if (!links.at(k).isEmpty())
                lines.append(nextPageLine(m_site.url("/list/" + links.at(k))));
        }
        if (links.size() < 2)
            lines += offerBlockLines(offer(name, {}));
        m_site.setPage("/list/" + name, crlfLines(lines));
    }
    ItemTable table;
    FeedTable feeds;
    FakeWindow window;
    const CancelToken cancel;
    CollectJob(table, feeds, window, cancel, {}).crawlListingPage(m_site.url("/list/a"));
    QCOMPARE(names(table), rows);
    QCOMPARE(m_site.requests().size(), pages.size());
}

void TestCollect::twoFeedsNamingOneListingGiveItsRowsTwice()
{
    m_site.setPage("/", crlfLines({feedLine(m_site.url("/feed1")), feedLine(m_site.url("/feed2"))}));
    m_site.setPage("/feed1", feedBody(m_site.url("/list")));
    m_site.setPage("/feed2", feedBody(m_site.url("/list")));
    m_site.setPage("/list", crlfLines(QList<QByteArray>{nextPageLine(m_site.url("/list/2"))} +
                                      offerBlockLines(offer("first", {}))));
    m_site.setPage("/list/2", crlfLines(offerBlockLines(offer("second", {}))));
    ItemTable table;
    FeedTable feeds;
    FakeWindow window;
    const CancelToken cancel;
    CollectJob(table, feeds, window, cancel, m_site.url("/")).run();
    QCOMPARE(names(table), (QList<QByteArray>{"second", "first", "second", "first"}));
}

void TestCollect::longChainCompletesOnASmallStack()
{
    // 10,000 pages, each linking to the next; the first page's offer stands below its link,
    // so its row comes after the last page's.
    constexpr int Pages = 10000;
    m_site.setGenerator([this](const std::string &target) -> std::optional<QByteArray> {
        const QByteArray path = QByteArray::fromStdString(target);
        if (!path.startsWith("/chain/"))
            return std::nullopt;
        const int page = path.mid(7).toInt();
        QList<QByteArray> lines;
        if (page < Pages)
            lines.append(nextPageLine(m_site.url("/chain/" + QByteArray::number(page + 1))));
        if (page == 1 || page == Pages)
            lines += offerBlockLines(offer("page " + QByteArray::number(page), {}));
        return crlfLines(lines);
    });
    ItemTable table;
    FeedTable feeds;
    FakeWindow window;
    const CancelToken cancel;
    CollectJob job(table, feeds, window, cancel, {});
    std::unique_ptr<QThread> thread(QThread::create([&] { job.crawlListingPage(m_site.url("/chain/1")); }));
    thread->setStackSize(256 * 1024);
    thread->start();
    QVERIFY(thread->wait(QDeadlineTimer(120000)));
    QCOMPARE(names(table), (QList<QByteArray>{"page 10000", "page 1"}));
    QCOMPARE(m_site.requests().size(), Pages);
}

void TestCollect::noRadioButtonCheckedGivesNoRows()
{
    m_site.setPage("/", crlfLines({feedLine(m_site.url("/feed"))}));
    m_site.setPage("/feed", feedBody(m_site.url("/list")));
    m_site.setPage("/list", crlfLines(offerBlockLines(offer("x", {}))));
    ItemTable table;
    FeedTable feeds;
    FakeWindow window;
    window.priceChecked = false;
    const CancelToken cancel;
    CollectJob(table, feeds, window, cancel, m_site.url("/")).run();
    QCOMPARE(table.rowCount(), 1);
    QCOMPARE(window.labels(), (QList<QByteArray>{GBK("数据载入中..."), GBK("秒杀商品数：0")}));
}

void TestCollect::cancelStopsTheRunPromptly()
{
    // The first item page stalls until the test ends; cancelling must end the run without
    // waiting for it and without touching the window again. The server's thread may still be
    // inside the stalled reply when the test returns: it owns its share of the state.
    struct Stall
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool stalled = false;  // guarded by mutex
        bool released = false; // guarded by mutex
    };
    const auto stall = std::make_shared<Stall>();
    m_site.setGenerator([stall](const std::string &target) -> std::optional<QByteArray> {
        if (target != "/item/1")
            return std::nullopt;
        std::unique_lock lock(stall->mutex);
        stall->stalled = true;
        stall->changed.notify_all();
        stall->changed.wait_for(lock, std::chrono::seconds(60), [&] { return stall->released; });
        return QByteArray();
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
    std::unique_ptr<QThread> thread(QThread::create([&] { job.run(); }));
    thread->start();
    {
        std::unique_lock lock(stall->mutex);
        QVERIFY(stall->changed.wait_for(lock, std::chrono::seconds(30), [&] { return stall->stalled; }));
    }
    cancel.cancel();
    const bool ended = thread->wait(QDeadlineTimer(10000));
    {
        std::lock_guard lock(stall->mutex);
        stall->released = true;
        stall->changed.notify_all();
    }
    thread->wait();
    QVERIFY(ended);
    QCOMPARE(window.labels(), QList<QByteArray>{GBK("数据载入中...")});
    QCOMPARE(window.progress(), (QList<long long>{0, 50}));
    QVERIFY(!m_site.requests().contains("/item/2"));
    QVERIFY(!m_site.requests().contains("/feed2"));
}

void TestCollect::feedNamingANonWebAddressReadsNothing_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::newRow("a local file") << QByteArray("file:///etc/hostname");
    QTest::newRow("an ftp address") << QByteArray("ftp://127.0.0.1/list.html");
}

void TestCollect::feedNamingANonWebAddressReadsNothing()
{
    QFETCH(QByteArray, listing);
    m_site.setPage("/", crlfLines({feedLine(m_site.url("/feed.js"))}));
    m_site.setPage("/feed.js", feedBody(listing));
    ItemTable table;
    FeedTable feeds;
    FakeWindow window;
    const CancelToken cancel;
    CollectJob(table, feeds, window, cancel, m_site.url("/")).run();

    QCOMPARE(table.rowCount(), 1);
    QCOMPARE(window.labels(), (QList<QByteArray>{GBK("数据载入中..."), GBK("秒杀商品数：0")}));
    QCOMPARE(m_site.requests(), (QList<QByteArray>{"/", "/feed.js"}));
}

void TestCollect::sampleMarketplaceIsCollectedWhole()
{
    SampleMarketplace market;
    QVERIFY(market.start());
    ItemTable table;
    FeedTable feeds;
    FakeWindow window;
    const CancelToken cancel;
    CollectJob(table, feeds, window, cancel, market.indexUrl()).run();

    const std::vector<SampleOffer> offers = market.offers();
    const auto rows = table.snapshot();
    QCOMPARE(rows.size(), offers.size() + 1);
    for (size_t i = 0; i < offers.size(); ++i) {
        const SampleOffer &o = offers[i];
        const ItemTable::Cells expected{{o.startTime,
                                         o.name,
                                         o.price,
                                         o.source,
                                         o.mobile ? GBK("是") : QByteArray(),
                                         o.stock,
                                         {},
                                         o.itemUrl,
                                         o.pictureUrl,
                                         {},
                                         o.regularPrice,
                                         o.qrcodeUrl}};
        QVERIFY2(rows[i + 1] == expected, qPrintable(QString("row %1 differs").arg(i + 1)));
    }
    QCOMPARE(window.labels().last(), GBK("秒杀商品数：") + QByteArray::number(qsizetype(offers.size())));
}

QTEST_GUILESS_MAIN(TestCollect)
#include "test_collect.moc"
