/*
 * Drives CollectJob against a LoopbackSite whose pages each test sets, then checks the ItemTable
 * it fills, the statuses and boxes a FakeWindow records, and the paths the site was asked for.
 * Most tests call run(), which reads the index page, its feeds and their listing pages. Some call
 * crawlListingPage() directly to walk listing pages with no index. CollectBounds caps rows, text
 * bytes, the bytes of pages held and the pages per walk, and several tests set one of them low to
 * see where the run stops. The site is cleared before and after each test, so pages and the
 * request log do not carry over.
 */
#include "CollectFixtures.h"

#include "collect/CollectJob.h"
#include "collect/FeedTable.h"
#include "core/CancelToken.h"
#include "core/ItemTable.h"

#include <QTest>
#include <QThread>

#include <memory>

// Collection runs at their edges, against a marketplace served on a loopback port: index pages and
// feeds that cannot be read, and listing pages that link back, twice to one page, or very deep.
class TestCollectEdges : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void indexWithoutFeedsLeavesHeaderAndCountZero();
    void anIndexPageThatGivesNoFeedIsReportedWhenAFailureExplainsIt_data();
    void anIndexPageThatGivesNoFeedIsReportedWhenAFailureExplainsIt();
    void anIndexPageThatCannotBeReadKeepsTheTable_data();
    void anIndexPageThatCannotBeReadKeepsTheTable();
    void aStopAsTheRunEndsLeavesItEnded();
    void pagesReachedTwiceAreReadOnce_data();
    void pagesReachedTwiceAreReadOnce();
    void twoFeedsNamingOneListingGiveItsRowsTwice();
    void longChainCompletesOnASmallStack();
    void aCollectionStopsAtItsBoundsAndSaysSo_data();
    void aCollectionStopsAtItsBoundsAndSaysSo();
    void itemCellsThatWouldPassTheTextBoundAreNotWritten();
    void aWalkHoldsAndReadsPagesUpToItsBounds_data();
    void aWalkHoldsAndReadsPagesUpToItsBounds();
    void aWalkCutAtItsBoundsSaysSo_data();
    void aWalkCutAtItsBoundsSaysSo();
    void feedNamingANonWebAddressReadsNothing_data();
    void feedNamingANonWebAddressReadsNothing();

private:
    // Shared by every test and cleared around each one, so the request counts each test checks
    // start empty.
    LoopbackSite m_site;
};

namespace {

// The box of a run that could not read the index page at `address`, with the rows the table has
// then: kept from the run before, or none.
JobMessage unreadable(const QByteArray &address, FetchError error, long status = 0, int keptRows = 0)
{
    // tableKept follows keptRows. For example, unreadable(closed, ConnectionRefused, 0, 2) gives
    // offers 2 and tableKept true, while the default keptRows of 0 gives tableKept false.
    return {.kind = JobMessage::IndexUnreadable,
            .offers = keptRows,
            .failure = {error, status, address},
            .tableKept = keptRows > 0};
}

// A loopback address on which nothing listens: the port was free a moment ago.
QByteArray closedPortUrl()
{
    // Binding to port 0 (sin_port is zeroed by the value-initialisation) lets the system pick a
    // free loopback port, which getsockname reads back. The socket never listens and is closed at
    // once, so a connection to that port is expected to be refused.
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

// A chain of five pages of 10 kB at /chain/1 to /chain/5, each holding one offer named after it and
// a link to the next page, above the rest of the page or at its foot; the last links to a missing
// sixth page, or back to the first.
void setChain(LoopbackSite &site, bool linkAtTheFoot, bool lastLinksBack)
{
    // With lastLinksBack false, /chain/5 links to /chain/6, which has no page. With it true,
    // /chain/5 links back to /chain/1, a page the walk has already read.
    for (int k = 1; k <= 5; ++k) {
        const QByteArray name = QByteArray::number(k);
        const QByteArray next = k == 5 && lastLinksBack ? "1" : QByteArray::number(k + 1);
        const QList<QByteArray> link{nextPageLine(site.url("/chain/" + next))};
        // The 10,000 filler bytes make each page about 10 kB, so against a maxHeldPageBytes of
        // 25000 only two pages fit at once.
        const QList<QByteArray> rest =
            offerBlockLines(offer(name, {})) + QList<QByteArray>{QByteArray(10000, 'x')};
        // linkAtTheFoot puts the next-page link after the offer and filler, or before them. The
        // walk tests depend on which comes first.
        site.setPage("/chain/" + name, crlfLines(linkAtTheFoot ? rest + link : link + rest));
    }
}

} // namespace

void TestCollectEdges::init()
{
    // Clearing here and in cleanup() empties the pages and the request log, so each test's request
    // counts start from zero.
    m_site.clear();
}

void TestCollectEdges::cleanup()
{
    m_site.clear();
}

void TestCollectEdges::indexWithoutFeedsLeavesHeaderAndCountZero()
{
    // An index page without feeds empties the table; a slot kept from an earlier run is not read.
    m_site.setPage("/plain", "<html>\r\n<p>no offers today</p>\r\n</html>\r\n");
    ItemTable table;
    // A row left from earlier, plus a feed slot set below, let the test show that the run drops
    // the first and never requests the second.
    table.insertRow("old", 1);
    FeedTable feeds;
    feeds.setSlot(1, m_site.url("/old-feed"));
    FakeWindow window;
    const CancelToken cancel;
    CollectJob(table, feeds, window, cancel, m_site.url("/plain")).run();

    // Only the header row is left: the old row is gone. Column 11 of the header holds the title
    // Qrcode.
    QCOMPARE(table.rowCount(), 1);
    QCOMPARE(table.getCell(0, 11), QByteArray("Qrcode"));
    QCOMPARE(window.progress(), QList<long long>{0});
    QCOMPARE(window.statuses(), (QList<JobStatus>{{JobStatus::Collecting}, {JobStatus::OfferCount, 0}}));
    // Only the index page was requested, so slot 1's /old-feed was never read.
    QCOMPARE(m_site.requests(), QList<QByteArray>{"/plain"});
}

void TestCollectEdges::anIndexPageThatGivesNoFeedIsReportedWhenAFailureExplainsIt_data()
{
    QTest::addColumn<QByteArray>("indexUrl");
    QTest::addColumn<QList<JobMessage>>("messages");
    QTest::addColumn<int>("rows");

    // The same loopback server addressed with https, which it does not speak, so the TLS handshake
    // fails.
    const QByteArray https = m_site.url("/").replace("http://", "https://");
    const QByteArray closed = closedPortUrl();
    QTest::newRow("a refused connection")
        << closed << QList<JobMessage>{unreadable(closed, FetchError::ConnectionRefused)} << 0;
    QTest::newRow("a host name that does not resolve")
        << QByteArray("http://no-such-host.invalid/")
        << QList<JobMessage>{unreadable("http://no-such-host.invalid/", FetchError::HostNotFound)} << 0;
    QTest::newRow("a TLS handshake that fails")
        << https << QList<JobMessage>{unreadable(https, FetchError::SecureConnection)} << 0;
    // An HTTP error status is reported as FetchError::None together with the status, 404 here.
    QTest::newRow("an error status") << m_site.url("/missing")
                                     << QList<JobMessage>{unreadable(m_site.url("/missing"), FetchError::None,
                                                                     404)}
                                     << 0;
    // /busy answers 503, but its body still names a feed. That feed is followed to one offer, and
    // no box is shown.
    QTest::newRow("an error page that names a feed is read without a box")
        << m_site.url("/busy") << QList<JobMessage>{} << 1;
    QTest::newRow("a page that names no feed stays silent")
        << m_site.url("/plain") << QList<JobMessage>{} << 0;
    QTest::newRow("an empty page stays silent") << m_site.url("/empty") << QList<JobMessage>{} << 0;
}

void TestCollectEdges::anIndexPageThatGivesNoFeedIsReportedWhenAFailureExplainsIt()
{
    QFETCH(QByteArray, indexUrl);
    QFETCH(QList<JobMessage>, messages);
    QFETCH(int, rows);
    m_site.setPage("/plain", "<html>\r\n<p>no offers today</p>\r\n</html>\r\n");
    m_site.setPage("/empty", "");
    m_site.setPage("/busy", crlfLines({feedLine(m_site.url("/feed"))}), 503);
    m_site.setPage("/feed", feedBody(m_site.url("/list")));
    m_site.setPage("/list", crlfLines(offerBlockLines(offer("x", {}))));
    ItemTable table;
    FeedTable feeds;
    feeds.setSlot(1, m_site.url("/old-feed"));
    FakeWindow window;
    const CancelToken cancel;
    CollectJob(table, feeds, window, cancel, indexUrl).run();

    // The header row is always row 0, with the GBK bytes of 时间 as its first cell, above any rows
    // collected.
    QCOMPARE(table.rowCount(), 1 + rows);
    QCOMPARE(table.getCell(0, 0), GBK("时间"));
    QCOMPARE(window.statuses(), (QList<JobStatus>{{JobStatus::Collecting}, {JobStatus::OfferCount, rows}}));
    QCOMPARE(window.messages(), messages);
    // Slot 1 was preset, yet the run never requests it, whatever happened to the index page.
    QVERIFY(!m_site.requests().contains("/old-feed"));
}

void TestCollectEdges::anIndexPageThatCannotBeReadKeepsTheTable_data()
{
    QTest::addColumn<QByteArray>("indexUrl");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<QList<JobMessage>>("messages");

    const QByteArray closed = closedPortUrl();
    // keptRows 2 matches rows a and b, which the first run in the test leaves.
    QTest::newRow("a refused connection keeps the rows and says so")
        << closed << false << QList<JobMessage>{unreadable(closed, FetchError::ConnectionRefused, 0, 2)};
    QTest::newRow("an error status keeps the rows and says so")
        << m_site.url("/missing") << false
        << QList<JobMessage>{unreadable(m_site.url("/missing"), FetchError::None, 404, 2)};
    QTest::newRow("a run stopped before the index page came keeps the rows")
        << m_site.url("/") << true << QList<JobMessage>{};
}

void TestCollectEdges::anIndexPageThatCannotBeReadKeepsTheTable()
{
    QFETCH(QByteArray, indexUrl);
    QFETCH(bool, stopped);
    QFETCH(QList<JobMessage>, messages);
    m_site.setPage("/", crlfLines({feedLine(m_site.url("/feed"))}));
    m_site.setPage("/feed", feedBody(m_site.url("/list")));
    m_site.setPage("/list", crlfLines(offerBlockLines(offer("a", {})) + offerBlockLines(offer("b", {}))));
    ItemTable table;
    FeedTable feeds;
    FakeWindow first;
    const CancelToken running;
    // This first run fills the table with a and b and sets feed slot 1 to /feed. The second run is
    // judged against that state.
    CollectJob(table, feeds, first, running, m_site.url("/")).run();
    QCOMPARE(names(table), (QList<QByteArray>{"a", "b"}));
    const std::vector<ItemTable::Cells> before = table.snapshot();
    // Emptying the site means no page from the first run can be served again, and the request log
    // starts afresh.
    m_site.clear();

    FakeWindow window;
    CancelToken cancel;
    // Cancelled before the run begins, run() returns false, no box is shown, and only the
    // Collecting status is sent.
    if (stopped)
        cancel.cancel();
    QCOMPARE(CollectJob(table, feeds, window, cancel, indexUrl).run(), !stopped);
    // Whether the index failed or the run was stopped, the rows and the feed slot stay as the
    // first run left them.
    QVERIFY(table.snapshot() == before);
    QCOMPARE(feeds.slot(1), m_site.url("/feed"));
    QCOMPARE(window.messages(), messages);
    // The OfferCount of 2 reports the rows kept from the first run.
    QCOMPARE(window.statuses(),
             stopped ? QList<JobStatus>{{JobStatus::Collecting}}
                     : (QList<JobStatus>{{JobStatus::Collecting}, {JobStatus::OfferCount, 2}}));
    QCOMPARE(window.progress(), QList<long long>{0});
}

void TestCollectEdges::aStopAsTheRunEndsLeavesItEnded()
{
    // The stop comes while the run shows its last box: the run had ended, and says so alone.
    class StoppingWindow : public FakeWindow
    {
    public:
        CancelToken *cancel = nullptr;
        // Cancels the run from inside its closing box, once the run has already ended. The test
        // then expects run() to return true, with this box as the only message.
        void showClosingMessage(const JobMessage &message) override
        {
            cancel->cancel();
            FakeWindow::showClosingMessage(message);
        }
    };
    ItemTable table;
    FeedTable feeds;
    StoppingWindow window;
    CancelToken cancel;
    window.cancel = &cancel;
    const QByteArray closed = closedPortUrl();
    // run() still returns true, because the stop came after the run had ended.
    QVERIFY(CollectJob(table, feeds, window, cancel, closed).run());
    QCOMPARE(window.messages(), QList<JobMessage>{unreadable(closed, FetchError::ConnectionRefused)});
}

void TestCollectEdges::pagesReachedTwiceAreReadOnce_data()
{
    QTest::addColumn<QList<QByteArray>>("pages");
    QTest::addColumn<QList<QByteArray>>("rows");

    // Each page as its name and the pages it links to. A page's first link stands above its
    // offer, its further links below it.
    QList<QByteArray> twice;
    QList<QByteArray> levels;
    // For pages a to i this builds entries such as a>b,b, each naming the next page twice,
    // followed by j> with no link. levels is prepended, so the rows run j, i, …, a: each first
    // link stands above its page's offer, so the deepest page is written first.
    for (char page = 'a'; page < 'j'; ++page) {
        const QByteArray next(1, char(page + 1));
        twice.append(QByteArray(1, page) + '>' + next + ',' + next);
        levels.prepend(QByteArray(1, page));
    }
    twice.append("j>");
    levels.prepend("j");
    QTest::newRow("ten pages each linking twice to the next are read once each") << twice << levels;
    // Trace: a follows b, and b follows d, so d is written, then b. Back in a, a is written, then
    // c is read. c's link to d is skipped because d was already read, and c is written.
    QTest::newRow("two paths to one page read it once, on the first")
        << QList<QByteArray>{"a>b,c", "b>d", "c>d", "d>"} << QList<QByteArray>{"d", "b", "a", "c"};
    QTest::newRow("a page linking to itself twice is read once")
        << QList<QByteArray>{"a>a,a"} << QList<QByteArray>{"a"};
    QTest::newRow("a page linking to itself is read once")
        << QList<QByteArray>{"a>a"} << QList<QByteArray>{"a"};
    QTest::newRow("a cycle of three pages is read once round")
        << QList<QByteArray>{"a>b", "b>c", "c>a"} << QList<QByteArray>{"c", "b", "a"};
}

void TestCollectEdges::pagesReachedTwiceAreReadOnce()
{
    QFETCH(QList<QByteArray>, pages);
    QFETCH(QList<QByteArray>, rows);

    for (const QByteArray &page : pages) {
        // Text before '>' is the page name and text after it is the comma-separated links. An
        // entry like d> gives one empty link, which is skipped.
        const QByteArray name = page.left(page.indexOf('>'));
        const QList<QByteArray> links = page.mid(page.indexOf('>') + 1).split(',');
        QList<QByteArray> lines;
        for (qsizetype k = 0; k < links.size(); ++k) {
            // The offer goes in before the second link, so only the first link stands above it.
            if (k == 1)
                lines += offerBlockLines(offer(name, {}));
            if (!links.at(k).isEmpty())
                lines.append(nextPageLine(m_site.url("/list/" + links.at(k))));
        }
        // With zero or one link there was no second link to place the offer before, so the offer
        // is appended after them.
        if (links.size() < 2)
            lines += offerBlockLines(offer(name, {}));
        m_site.setPage("/list/" + name, crlfLines(lines));
    }
    ItemTable table;
    FeedTable feeds;
    FakeWindow window;
    const CancelToken cancel;
    // crawlListingPage walks from /list/a with no index page, so the request count equals the page
    // count only when each page is fetched once.
    CollectJob(table, feeds, window, cancel, {}).crawlListingPage(m_site.url("/list/a"));
    QCOMPARE(names(table), rows);
    QCOMPARE(m_site.requests().size(), pages.size());
}

void TestCollectEdges::twoFeedsNamingOneListingGiveItsRowsTwice()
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
    // Each feed's walk reads /list and /list/2 again, so pages seen in one walk are not skipped in
    // the next. Within a walk, the link above 'first' puts 'second' ahead of it.
    QCOMPARE(names(table), (QList<QByteArray>{"second", "first", "second", "first"}));
}

void TestCollectEdges::longChainCompletesOnASmallStack()
{
    // 10,000 pages, each linking to the next; the first page's offer stands below its link,
    // so its row comes after the last page's.
    constexpr int Pages = 10000;
    // Pages are made on request rather than stored. Each /chain/N links to N+1 until the last
    // page.
    m_site.setGenerator([this](const std::string &target) -> std::optional<QByteArray> {
        const QByteArray path = QByteArray::fromStdString(target);
        if (!path.startsWith("/chain/"))
            return std::nullopt;
        // mid(7) drops the seven characters of /chain/.
        const int page = path.mid(7).toInt();
        QList<QByteArray> lines;
        if (page < Pages)
            lines.append(nextPageLine(m_site.url("/chain/" + QByteArray::number(page + 1))));
        // Only the first and last pages carry an offer, which keeps the table small while the walk
        // goes 10,000 pages deep.
        if (page == 1 || page == Pages)
            lines += offerBlockLines(offer("page " + QByteArray::number(page), {}));
        return crlfLines(lines);
    });
    ItemTable table;
    FeedTable feeds;
    FakeWindow window;
    const CancelToken cancel;
    CollectJob job(table, feeds, window, cancel, {});
    // The walk runs on its own thread with a 256 kB stack. The test expects it to finish there, so
    // the walk's stack use must not grow page by page along the chain.
    std::unique_ptr<QThread> thread(QThread::create([&] { job.crawlListingPage(m_site.url("/chain/1")); }));
    thread->setStackSize(256 * 1024);
    thread->start();
    // Up to 120 seconds for 10,000 requests.
    QVERIFY(thread->wait(QDeadlineTimer(120000)));
    QCOMPARE(names(table), (QList<QByteArray>{"page 10000", "page 1"}));
    QCOMPARE(m_site.requests().size(), Pages);
}

void TestCollectEdges::aCollectionStopsAtItsBoundsAndSaysSo_data()
{
    QTest::addColumn<int>("maxRows");
    QTest::addColumn<qsizetype>("maxTextBytes");
    QTest::addColumn<int>("rows");

    // Two feeds of four offers each, named with 1,000 bytes; the header's titles take 64 bytes.
    QTest::newRow("the rows stop at their bound") << 3 << qsizetype(1 << 20) << 3;
    // Text bound: the header's 64 bytes plus two 1,000-byte names make at least 2064 bytes,
    // already past 2000, so the rows stop at two.
    QTest::newRow("the rows stop once their text reaches its bound") << 100 << qsizetype(2000) << 2;
    // Eight rows, four from each feed, fit a bound of 8 exactly, so no box is shown.
    QTest::newRow("a collection within both bounds reads every feed") << 8 << qsizetype(1 << 20) << 8;
}

void TestCollectEdges::aCollectionStopsAtItsBoundsAndSaysSo()
{
    QFETCH(int, maxRows);
    QFETCH(qsizetype, maxTextBytes);
    QFETCH(int, rows);

    m_site.setPage("/", crlfLines({feedLine(m_site.url("/feed1")), feedLine(m_site.url("/feed2"))}));
    QList<QByteArray> lines;
    // The names are 1,000 bytes of 'a', 'b', 'c' or 'd', so each row's text is mostly its name.
    for (int k = 0; k < 4; ++k)
        lines += offerBlockLines(offer(QByteArray(1000, 'a' + k), {}));
    for (const QByteArray feed : {"1", "2"}) {
        m_site.setPage("/feed" + feed, feedBody(m_site.url("/list" + feed)));
        m_site.setPage("/list" + feed, crlfLines(lines));
    }
    ItemTable table;
    FeedTable feeds;
    FakeWindow window;
    const CancelToken cancel;
    CollectBounds bounds;
    bounds.maxRows = maxRows;
    bounds.maxTextBytes = maxTextBytes;
    CollectJob(table, feeds, window, cancel, m_site.url("/"), bounds).run();

    QCOMPARE(table.rowCount(), rows + 1);
    QCOMPARE(window.statuses().last(), (JobStatus{JobStatus::OfferCount, rows}));
    const JobMessage full{.kind = JobMessage::RowBoundReached, .offers = rows};
    // Both kinds of bound give the same RowBoundReached box, carrying the number of rows kept.
    QCOMPARE(window.messages(), rows == 8 ? QList<JobMessage>{} : QList<JobMessage>{full});
    // The second feed is requested only when the first feed's four rows left room under both
    // bounds.
    QCOMPARE(m_site.requests().contains("/feed2"), rows > 4);
}

void TestCollectEdges::itemCellsThatWouldPassTheTextBoundAreNotWritten()
{
    // Four offers whose item pages each name a QR code of 1,000 bytes; the bound leaves room for
    // the listing cells and two of them, in whatever order the item pages arrive.
    m_site.setPage("/", crlfLines({feedLine(m_site.url("/feed"))}));
    m_site.setPage("/feed", feedBody(m_site.url("/list")));
    QList<QByteArray> lines;
    for (const QByteArray name : {"a", "b", "c", "d"}) {
        lines += offerBlockLines(offer(name, m_site.url("/item/" + name)));
        // Each item page names a 1,000-byte QR code. With maxTextBytes at 3000 and the listing
        // cells already counted, only two of these fit.
        m_site.setPage("/item/" + name, itemPage("5", "2", QByteArray(1000, 'q')));
    }
    m_site.setPage("/list", crlfLines(lines));
    ItemTable table;
    FeedTable feeds;
    FakeWindow window;
    const CancelToken cancel;
    CollectBounds bounds;
    bounds.maxTextBytes = 3000;
    CollectJob(table, feeds, window, cancel, m_site.url("/"), bounds).run();

    int qrcodes = 0;
    // Counts the rows whose column 11, the QR code cell, holds anything.
    table.visitRows(
        [&qrcodes](quint64, const ItemTable::Cells &cells) { qrcodes += cells[11].isEmpty() ? 0 : 1; });
    QCOMPARE(qrcodes, 2);
    // The bytes written never pass the bound, and exactly one box is shown.
    QVERIFY(table.textBytesWritten() <= bounds.maxTextBytes);
    QCOMPARE(window.messages().size(), 1);
}

void TestCollectEdges::aWalkHoldsAndReadsPagesUpToItsBounds_data()
{
    QTest::addColumn<bool>("linkAtTheFoot");
    QTest::addColumn<int>("maxPagesPerWalk");
    QTest::addColumn<QList<QByteArray>>("rows");
    QTest::addColumn<int>("requests");

    // A chain of five pages of 10 kB, each holding one offer, the last linking to a missing
    // sixth; two such pages fit the bound on the pages a walk holds.
    QTest::newRow("links above the rest of their page keep each page held: the third is not read")
        << false << 100 << QList<QByteArray>{"2", "1"} << 3;
    // With the link at the foot, each page is finished before its link is followed, so pages are
    // released as the walk goes. Five pages plus the request for the missing /chain/6 make six
    // requests, and the rows come in chain order.
    QTest::newRow("links at the foot of their page let it go: the chain is read whole")
        << true << 100 << QList<QByteArray>{"1", "2", "3", "4", "5"} << 6;
    // A maxPagesPerWalk of 3 stops after /chain/3, so /chain/4 is never requested.
    QTest::newRow("no page is read past the bound on the pages of a walk")
        << true << 3 << QList<QByteArray>{"1", "2", "3"} << 3;
}

void TestCollectEdges::aWalkHoldsAndReadsPagesUpToItsBounds()
{
    QFETCH(bool, linkAtTheFoot);
    QFETCH(int, maxPagesPerWalk);
    QFETCH(QList<QByteArray>, rows);
    QFETCH(int, requests);

    setChain(m_site, linkAtTheFoot, false);
    ItemTable table;
    FeedTable feeds;
    FakeWindow window;
    const CancelToken cancel;
    CollectBounds bounds;
    // At about 10 kB per page against 25000 bytes, two pages fit. With links above the offer,
    // /chain/1 and /chain/2 stay held when /chain/3 is reached, so three requests are made but
    // only offers 2 and 1 are written, deepest first.
    bounds.maxHeldPageBytes = 25000;
    bounds.maxPagesPerWalk = maxPagesPerWalk;
    // Walked directly, so no index or feed requests enter the count.
    CollectJob(table, feeds, window, cancel, {}, bounds).crawlListingPage(m_site.url("/chain/1"));
    QCOMPARE(names(table), rows);
    QCOMPARE(m_site.requests().size(), requests);
}

void TestCollectEdges::aWalkCutAtItsBoundsSaysSo_data()
{
    QTest::addColumn<bool>("linkAtTheFoot");
    QTest::addColumn<int>("maxPagesPerWalk");
    QTest::addColumn<bool>("lastLinksBack");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("cut");

    // The chain of five pages of the test above, read from a feed; two pages fit the bound on the
    // pages held.
    QTest::newRow("a page left unread for the pages held says so") << false << 100 << false << 2 << true;
    // A walk bound of 3, with the link at the foot, leaves /chain/4 unread. The PagesLeftUnread
    // box reports this with three offers.
    QTest::newRow("a page left unread for the pages of a walk says so") << true << 3 << false << 3 << true;
    // All five pages fit both bounds, and /chain/6 is simply missing, which counts as no cut.
    QTest::newRow("a chain read whole says nothing") << true << 100 << false << 5 << false;
    // With lastLinksBack, /chain/5's only link goes to /chain/1, which was already read. So
    // reaching the walk bound of 5 there leaves nothing unread.
    QTest::newRow("a link back to a page read is no cut, at the bound on the pages of a walk either")
        << true << 5 << true << 5 << false;
}

void TestCollectEdges::aWalkCutAtItsBoundsSaysSo()
{
    QFETCH(bool, linkAtTheFoot);
    QFETCH(int, maxPagesPerWalk);
    QFETCH(bool, lastLinksBack);
    QFETCH(int, rows);
    QFETCH(bool, cut);

    m_site.setPage("/", crlfLines({feedLine(m_site.url("/feed"))}));
    // The feed's listing is /chain/1, so the walk starts from a feed, as it would in a full run.
    m_site.setPage("/feed", feedBody(m_site.url("/chain/1")));
    setChain(m_site, linkAtTheFoot, lastLinksBack);
    ItemTable table;
    FeedTable feeds;
    FakeWindow window;
    const CancelToken cancel;
    CollectBounds bounds;
    bounds.maxHeldPageBytes = 25000;
    bounds.maxPagesPerWalk = maxPagesPerWalk;
    CollectJob(table, feeds, window, cancel, m_site.url("/"), bounds).run();

    QCOMPARE(table.rowCount(), rows + 1);
    QCOMPARE(window.statuses().last(), (JobStatus{JobStatus::OfferCount, rows}));
    const JobMessage unread{.kind = JobMessage::PagesLeftUnread, .offers = rows};
    QCOMPARE(window.messages(), cut ? QList<JobMessage>{unread} : QList<JobMessage>{});
}

void TestCollectEdges::feedNamingANonWebAddressReadsNothing_data()
{
    QTest::addColumn<QByteArray>("listing");
    // Addresses that are not web addresses: the feed names them, but they are not followed.
    QTest::newRow("a local file") << QByteArray("file:///etc/hostname");
    QTest::newRow("an ftp address") << QByteArray("ftp://127.0.0.1/list.html");
}

void TestCollectEdges::feedNamingANonWebAddressReadsNothing()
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
    QCOMPARE(window.statuses(), (QList<JobStatus>{{JobStatus::Collecting}, {JobStatus::OfferCount, 0}}));
    // Only the index page and the feed were requested, and the table keeps only its header row.
    QCOMPARE(m_site.requests(), (QList<QByteArray>{"/", "/feed.js"}));
}

QTEST_GUILESS_MAIN(TestCollectEdges)
#include "test_collectedges.moc"
