/*
 * Starts a local SampleMarketplace and reads it back over HTTP the way the collection does,
 * checking that the served pages agree with what offers() reports. walkListing follows each feed's
 * listing chain depth first and cuts each offer block at fixed line offsets below its notice line.
 * The ordering test then compares those blocks one by one, in order, with offers(). Other tests
 * fetch the index, item pages, pictures and QR codes, change stock through setStock and
 * removeStockMarker before fetching, and check the request log. Each test builds its own
 * marketplace from fixedOptions, and start() is called before anything is fetched.
 */
#include "core/Gbk.h"
#include "core/PageFetcher.h"
#include "core/Text.h"
#include "tools/sample-marketplace/SampleMarketplace.h"

#include <QTest>
#include <QtEndian>

#include <json-c/json.h>

#include <set>

namespace {

// The offer fields as a listing page shows them.
struct CutBlock
{
    // Every field holds the raw bytes cut from the page except name, which has its blanks removed
    // and its character references decoded, so each field compares directly with the same
    // SampleOffer field.
    QByteArray startTime, itemUrl, pictureUrl, name, price, regularPrice, source;
};

// True only for non-empty text in which every line, the last one included, ends in CRLF. A bare LF
// anywhere makes the LF count exceed the CRLF count, and a missing final break fails endsWith.
bool linesEndInCrLf(const QByteArray &text)
{
    return !text.isEmpty() && text.endsWith("\r\n") && text.count('\n') == text.count("\r\n");
}

// A line index past the page's end gives an empty cut instead of reading out of range.
QByteArray cut(const QList<QByteArray> &lines, qsizetype line, const QByteArray &start, const QByteArray &end)
{
    return line < lines.size() ? extractBetween(lines[line], start, end) : QByteArray();
}

// Reads a listing chain the way the collection does: blocks cut at fixed line offsets below each
// notice line, a next-page link followed at once.
void walkListing(const QByteArray &address, std::vector<CutBlock> &blocks)
{
    const QByteArray page = fetchPageText(address);
    // QVERIFY2 returns only from this helper, so every caller checks QTest::currentTestFailed
    // after it returns.
    QVERIFY2(linesEndInCrLf(page), address.constData());
    const QList<QByteArray> lines = splitText(page, "\r\n");
    for (qsizetype n = 0; n < lines.size(); ++n) {
        if (findText(lines[n], "<div class=\"notice\">") > 0) {
            // The block reads lines up to n + 20: offsets 2, 4, 11, 12, 14 and 20 hold the link,
            // picture, name, price, regular price and source, so the whole block must fit inside
            // the page.
            QVERIFY2(n + 20 < lines.size(), "a block runs past the end of its page");
            blocks.push_back(
                {cut(lines, n, "<div class=\"notice\">", GBK("开始秒杀</div>")),
                 cut(lines, n + 2, "<a href=\"", "\""), cut(lines, n + 4, "src=\"", "\""),
                 decodeCharacterReferences(removeBlanks(cut(lines, n + 11, "target=\"_blank\">", "</a>"))),
                 cut(lines, n + 12, "<div class=\"price\">", "</div>"),
                 cut(lines, n + 14, "<span class=\"original\">", "</span>"),
                 cut(lines, n + 20, GBK("<span class=\"origin\">宝贝来源："), "</span>")});
        }
        // The next-page link is followed as soon as its line is met. Blocks that come after the
        // link on this page are therefore collected after the whole rest of the chain, and the
        // data rows put links above, between and on notice lines to exercise this order.
        if (findText(lines[n], GBK("下一页")) > 0) {
            const QByteArray link = extractBetween(lines[n], "<a href='", "'");
            // The href's &amp; is turned back into & before the next page is fetched.
            if (!link.isEmpty())
                walkListing(replaceText(link, "&amp;", "&", false), blocks);
            // A failure deeper in the chain also stops the walk of this page.
            if (QTest::currentTestFailed())
                return;
        }
    }
}

QByteArray listingAddressOfFeed(const QByteArray &feedBody)
{
    // The feed is a JSONP call. Stripping the callback prefix and the closing ");" leaves plain
    // JSON, whose "more" member is the listing address; an unparsable body or a missing member
    // gives an empty address.
    const QByteArray json =
        replaceText(replaceText(feedBody, "$rundata.parameters.get('cb')(", "", false), ");", "", false);
    json_object *root = json_tokener_parse(json.constData());
    json_object *more = nullptr;
    QByteArray address;
    if (root && json_object_object_get_ex(root, "more", &more))
        address = json_object_get_string(more);
    json_object_put(root);
    return address;
}

} // namespace

class TestSampleMarketplace : public QObject
{
    Q_OBJECT

private slots:
    void crawlGivesTheOffersInOrder_data();
    void crawlGivesTheOffersInOrder();
    void indexPageNamesEveryFeed();
    void itemPagesCarryStockPlatformAndQrcode();
    void stockChangesShowOnItemPages();
    void picturesAreRealImages();
    void layoutHoldsTheCasesTheProgramTestsNeed();
    void requestLogKeepsTargetsInOrder();

private:
    static MarketplaceOptions fixedOptions();
};

MarketplaceOptions TestSampleMarketplace::fixedOptions()
{
    MarketplaceOptions options;
    // Pins now, so the offers and their times don't depend on when the test runs.
    options.now = QDateTime(QDate(2014, 6, 6), QTime(9, 54, 30));
    return options;
}

void TestSampleMarketplace::crawlGivesTheOffersInOrder_data()
{
    QTest::addColumn<int>("feeds");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("offersPerPage");
    // Each row sets feeds, pages per feed and offers per page, and the count checked later is
    // their product: the first row gives 4 x 3 x 10 = 120 offers.
    QTest::newRow("the default catalogue, links below, between and on notice lines") << 4 << 3 << 10;
    QTest::newRow("one offer a page, a link above the only block") << 3 << 5 << 1;
    QTest::newRow("single pages without any next-page link") << 2 << 1 << 3;
    QTest::newRow("odd page sizes over longer chains") << 6 << 4 << 7;
}

// The order is checked by a depth-first read of the pages, which is what offers() promises.
void TestSampleMarketplace::crawlGivesTheOffersInOrder()
{
    QFETCH(int, feeds);
    QFETCH(int, pages);
    QFETCH(int, offersPerPage);
    MarketplaceOptions options = fixedOptions();
    options.feeds = feeds;
    options.pagesPerFeed = pages;
    options.offersPerPage = offersPerPage;
    SampleMarketplace marketplace(options);
    QVERIFY(marketplace.start());

    std::vector<CutBlock> blocks;
    // Feeds are walked in number order through their feed/<n>.js scripts, so the blocks line up
    // with the order offers() returns.
    for (int feed = 1; feed <= feeds; ++feed) {
        const QByteArray feedAddress = marketplace.indexUrl() + "feed/" + QByteArray::number(feed) + ".js";
        const QByteArray body = fetchPageText(feedAddress);
        // The body must be the JSONP wrapper ending in CRLF, and its more address must point at
        // the local server, with the slash escaped the way JSON writes it.
        QVERIFY(body.startsWith("$rundata.parameters.get('cb')({"));
        QVERIFY(body.endsWith("});\r\n"));
        QVERIFY(body.contains("\"more\":\"http:\\/\\/127.0.0.1:"));
        walkListing(listingAddressOfFeed(body), blocks);
        if (QTest::currentTestFailed())
            return;
    }

    const std::vector<SampleOffer> offers = marketplace.offers();
    // offers() is checked against the product of the options, and the cut blocks are checked
    // against offers().
    QCOMPARE(int(offers.size()), feeds * pages * offersPerPage);
    QCOMPARE(blocks.size(), offers.size());
    for (size_t i = 0; i < offers.size(); ++i) {
        // The offer's index labels each failing comparison, so the first block that differs is
        // named.
        const QByteArray where = "offer " + QByteArray::number(qulonglong(i));
        QVERIFY2(blocks[i].itemUrl == offers[i].itemUrl, where.constData());
        QVERIFY2(blocks[i].startTime == offers[i].startTime, where.constData());
        QVERIFY2(blocks[i].pictureUrl == offers[i].pictureUrl, where.constData());
        QVERIFY2(blocks[i].name == offers[i].name, where.constData());
        QVERIFY2(blocks[i].price == offers[i].price, where.constData());
        QVERIFY2(blocks[i].regularPrice == offers[i].regularPrice, where.constData());
        QVERIFY2(blocks[i].source == offers[i].source, where.constData());
    }
}

void TestSampleMarketplace::indexPageNamesEveryFeed()
{
    SampleMarketplace marketplace(fixedOptions());
    QVERIFY(marketplace.start());
    const QByteArray page = fetchPageText(marketplace.indexUrl());
    QVERIFY(linesEndInCrLf(page));
    QByteArrayList feeds;
    // Each line that carries a data-url gives one feed address; the default options serve four
    // feeds, listed in order.
    for (const QByteArray &line : splitText(page, "\r\n")) {
        if (findText(line, "data-url") > 0)
            feeds << extractBetween(line, "data-url=\"", "\">");
    }
    const QByteArray base = marketplace.indexUrl();
    QCOMPARE(feeds, QByteArrayList(
                        {base + "feed/1.js", base + "feed/2.js", base + "feed/3.js", base + "feed/4.js"}));
}

void TestSampleMarketplace::itemPagesCarryStockPlatformAndQrcode()
{
    SampleMarketplace marketplace(fixedOptions());
    QVERIFY(marketplace.start());
    const std::vector<SampleOffer> offers = marketplace.offers();
    // Reads the first twelve offers, so the default catalogue must hold at least twelve. The
    // platform is 2 for a mobile offer and 1 otherwise.
    for (size_t i = 0; i < 12; ++i) {
        const QByteArray page = fetchPageText(offers[i].itemUrl);
        QVERIFY(linesEndInCrLf(page));
        QCOMPARE(extractBetween(page, "<span id=\"J_SpanStock\" class=\"count\">", GBK("</span>件")),
                 offers[i].stock);
        QCOMPARE(extractBetween(page, "seckill_platform:", ","), QByteArray(offers[i].mobile ? "2" : "1"));
        QCOMPARE(extractBetween(page, "QrcodeImgUrl:'", "'\r"), offers[i].qrcodeUrl);
    }
}

void TestSampleMarketplace::stockChangesShowOnItemPages()
{
    SampleMarketplace marketplace(fixedOptions());
    QVERIFY(marketplace.start());
    const QByteArray stockStart = "<span id=\"J_SpanStock\" class=\"count\">";
    // Both calls take an index into offers(), and offers() taken afterwards reflects the changes.
    marketplace.setStock(3, "12");
    marketplace.removeStockMarker(5);
    const std::vector<SampleOffer> offers = marketplace.offers();

    QCOMPARE(offers[3].stock, QByteArray("12"));
    QCOMPARE(extractBetween(fetchPageText(offers[3].itemUrl), stockStart, GBK("</span>件")),
             QByteArray("12"));
    // With the marker removed, the offer's stock is empty, and its page keeps the platform line
    // but loses the stock span.
    QCOMPARE(offers[5].stock, QByteArray());
    const QByteArray withoutStock = fetchPageText(offers[5].itemUrl);
    QVERIFY(withoutStock.contains("seckill_platform:"));
    QVERIFY(!withoutStock.contains("J_SpanStock"));
}

void TestSampleMarketplace::picturesAreRealImages()
{
    SampleMarketplace marketplace(fixedOptions());
    QVERIFY(marketplace.start());
    const std::vector<SampleOffer> offers = marketplace.offers();
    for (size_t i = 0; i < 4; ++i) {
        const QByteArray jpeg = fetchBytes(offers[i].pictureUrl);
        // JPEG data begins with FF D8 FF and ends with the FF D9 end marker.
        QVERIFY(jpeg.startsWith("\xFF\xD8\xFF"));
        QVERIFY(jpeg.endsWith("\xFF\xD9"));
    }
    const QByteArray png = fetchBytes(offers[1].qrcodeUrl);
    QVERIFY(png.startsWith("\x89PNG\r\n\x1A\n"));
    // The detail panel shows a QR code at its own size in a box of 140 x 140.
    const auto bigEndian = [&png](qsizetype at) { return qFromBigEndian<quint32>(png.constData() + at); };
    // In a PNG, the IHDR width and height sit big-endian at bytes 16 and 20, after the 8-byte
    // signature and the chunk's length and type.
    QVERIFY(bigEndian(16) <= 140 && bigEndian(20) <= 140);
}

// The cases that the tests of the collection, the reminder and the detail panel rely on.
void TestSampleMarketplace::layoutHoldsTheCasesTheProgramTestsNeed()
{
    SampleMarketplace marketplace(fixedOptions());
    // offers() is read without start(), so the layout exists before the server runs.
    const std::vector<SampleOffer> offers = marketplace.offers();
    QCOMPARE(offers[0].startTime, QByteArray("10:00"));
    QCOMPARE(offers[1].startTime, QByteArray("10:00"));
    QCOMPARE(offers[2].startTime, QByteArray("10:01"));
    QVERIFY(offers[4].mobile);
    QVERIFY(offers[4].pictureUrl.isEmpty());

    std::set<QByteArray> sources;
    int oneYuan = 0, mobile = 0, soldOut = 0, reminded = 0;
    // Each comparison adds 0 or 1 to its counter.
    for (const SampleOffer &offer : offers) {
        sources.insert(offer.source);
        oneYuan += offer.price == GBK("￥1.00");
        mobile += offer.mobile;
        soldOut += offer.stock == "0";
        reminded += offer.startTime == "10:00" || offer.startTime == "10:01";
        // An offer has a QR code exactly when it is mobile.
        QCOMPARE(offer.qrcodeUrl.isEmpty(), !offer.mobile);
    }
    QCOMPARE(sources, std::set<QByteArray>({GBK("淘宝网"), GBK("天猫"), GBK("聚划算"), GBK("淘金币")}));
    // One-yuan and mobile offers must each be present without filling the catalogue, so each case
    // has a counterexample.
    QVERIFY(oneYuan > 0 && oneYuan < int(offers.size()));
    QVERIFY(mobile > 0 && mobile < int(offers.size()));
    QVERIFY(soldOut > 0);
    QCOMPARE(reminded, 3);
}

void TestSampleMarketplace::requestLogKeepsTargetsInOrder()
{
    SampleMarketplace marketplace(fixedOptions());
    QVERIFY(marketplace.start());
    // The log keeps each request's target, path plus query, in arrival order, including targets
    // for pages that don't exist.
    fetchPageText(marketplace.indexUrl());
    fetchPageText(marketplace.indexUrl() + "list/1/2.html?a=1&b=2");
    fetchPageText(marketplace.indexUrl() + "no/such/page");
    QCOMPARE(marketplace.requestLog(),
             std::vector<QByteArray>({"/", "/list/1/2.html?a=1&b=2", "/no/such/page"}));
}

QTEST_GUILESS_MAIN(TestSampleMarketplace)
#include "test_samplemarketplace.moc"
