/*
 * Tests the listing-page parsing: cutting an offer block out of page lines at its notice line,
 * recognising notice lines and next-page links, and CollectJob's source and price filter. Pages
 * are built with CollectFixtures helpers from PageOffer values, and blockOf gives the ListingBlock
 * expected from an unchanged block. The filter tests give a FakeWindow the radio-button states and
 * selection indexes, which CollectJob reads when blockPassesFilter runs.
 */
#include "CollectFixtures.h"

#include "collect/CollectJob.h"
#include "collect/FeedTable.h"
#include "collect/ListingBlock.h"
#include "collect/PageLines.h"
#include "core/CancelToken.h"
#include "core/ItemTable.h"

#include <QTest>

// Lets ListingBlock serve as a QTest data column.
Q_DECLARE_METATYPE(ListingBlock)

class TestListingParser : public QObject
{
    Q_OBJECT

private slots:
    void cutListingBlock_data();
    void cutListingBlock();
    void noticeLine_data();
    void noticeLine();
    void nextPageLink_data();
    void nextPageLink();
    void blockPassesFilter_data();
    void blockPassesFilter();
    void sourceFilterLeavesPriceControlsUnread();
};

namespace {

// A block with every field filled, the base that each cutListingBlock row alters.
const PageOffer Full{"10:00",
                     GBK("羊毛围巾 灰色"),
                     GBK("￥1.00"),
                     GBK("￥59.00"),
                     GBK("天猫"),
                     "http://item.example/item.htm?id=7",
                     "http://img.example/7.jpg"};

// Fields follow ListingBlock's member order: start time, item URL, picture URL, name, price,
// regular price, source.
ListingBlock blockOf(const PageOffer &offer)
{
    return {offer.startTime, offer.itemUrl,      offer.pictureUrl, offer.name,
            offer.price,     offer.regularPrice, offer.source};
}

QByteArray pageLines(const QList<QByteArray> &lines)
{
    return crlfLines(lines);
}

} // namespace

void TestListingParser::cutListingBlock_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<int>("noticeIndex");
    QTest::addColumn<ListingBlock>("expected");

    const QList<QByteArray> full = offerBlockLines(Full);
    QTest::newRow("a block gives its seven fields from their lines")
        << pageLines(QList<QByteArray>{"<html>", "<body>"} + full + QList<QByteArray>{"</body>"}) << 2
        << blockOf(Full);

    PageOffer blanks = Full;
    blanks.name = GBK("  羊毛 围巾  ");
    ListingBlock trimmed = blockOf(Full);
    trimmed.name = GBK("羊毛 围巾");
    QTest::newRow("a name loses its outer blanks and keeps its inner ones")
        << pageLines(offerBlockLines(blanks)) << 0 << trimmed;

    PageOffer referenced = Full;
    // &amp;, &lt; and &gt; are decoded and the outer blanks trimmed, while &nbsp; and the numeric
    // reference stay as written.
    referenced.name = GBK("  M&amp;G晨光 &lt;2&gt; &nbsp;&#x1F600; ");
    ListingBlock decoded = blockOf(Full);
    decoded.name = GBK("M&G晨光 <2> &nbsp;&#x1F600;");
    QTest::newRow("a name's character references give their characters, others stay")
        << pageLines(offerBlockLines(referenced)) << 0 << decoded;

    QList<QByteArray> capitals = full;
    // Tag names, attribute names and class values in capitals all still match.
    capitals[2] = "<A HREF=\"" + Full.itemUrl + "\">";
    capitals[4] = "<IMG SRC=\"" + Full.pictureUrl + "\">";
    capitals[11] = "<a TARGET=\"_BLANK\">" + Full.name + "</A>";
    capitals[12] = "<DIV CLASS=\"PRICE\">" + Full.price + "</DIV>";
    capitals[14] = "<SPAN CLASS=\"ORIGINAL\">" + Full.regularPrice + "</SPAN>";
    capitals[20] = GBK("<SPAN CLASS=\"ORIGIN\">宝贝来源：") + Full.source + "</SPAN>";
    QTest::newRow("field markers match in any case") << pageLines(capitals) << 0 << blockOf(Full);

    QList<QByteArray> noPrice = full;
    // Changing only the price line's class empties the price while every other field reads as
    // usual.
    noPrice[12] = "<div class=\"cost\">" + Full.price + "</div>";
    ListingBlock withoutPrice = blockOf(Full);
    withoutPrice.price.clear();
    QTest::newRow("a missing marker empties only its own field") << pageLines(noPrice) << 0 << withoutPrice;

    QList<QByteArray> shifted = full;
    // An extra line at index 5 shifts every later line by one, so name, price, regular price and
    // source come out empty; the item and picture URLs lie before it and stay.
    shifted.insert(5, "<p>an extra line</p>");
    ListingBlock misread = blockOf(Full);
    misread.name.clear();
    misread.price.clear();
    misread.regularPrice.clear();
    misread.source.clear();
    QTest::newRow("fields are read from fixed offsets, not searched for")
        << pageLines(shifted) << 0 << misread;

    ListingBlock shortBlock = blockOf(Full);
    shortBlock.regularPrice.clear();
    shortBlock.source.clear();
    // Thirteen lines reach the price line at index 12; the regular price and source lines lie past
    // the page end.
    QTest::newRow("a block cut short by the page end gives empty fields for the missing lines")
        << pageLines(full.mid(0, 13)) << 0 << shortBlock;
    // With only the notice line the block has just its start time, taken after the marker.
    QTest::newRow("a notice line that ends the page gives its start time alone")
        << pageLines(full.mid(0, 1)) << 0 << ListingBlock{Full.startTime, {}, {}, {}, {}, {}, {}};
}

void TestListingParser::cutListingBlock()
{
    QFETCH(QByteArray, page);
    QFETCH(int, noticeIndex);
    QFETCH(ListingBlock, expected);

    const ListingBlock block = ::cutListingBlock(PageLines(page), noticeIndex);
    QCOMPARE(block.startTime, expected.startTime);
    QCOMPARE(block.itemUrl, expected.itemUrl);
    QCOMPARE(block.pictureUrl, expected.pictureUrl);
    QCOMPARE(block.name, expected.name);
    QCOMPARE(block.price, expected.price);
    QCOMPARE(block.regularPrice, expected.regularPrice);
    QCOMPARE(block.source, expected.source);
}

void TestListingParser::noticeLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("opensBlock");

    // Leading blanks are allowed, but the marker must be lowercase and its class exactly notice.
    QTest::newRow("the notice marker opens a block") << QByteArray("  <div class=\"notice\">10:00") << true;
    QTest::newRow("the notice marker in capitals opens none")
        << QByteArray("<DIV CLASS=\"NOTICE\">10:00") << false;
    QTest::newRow("another class opens none") << QByteArray("<div class=\"notice top\">10:00") << false;
}

void TestListingParser::noticeLine()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, opensBlock);
    QCOMPARE(isNoticeLine(line), opensBlock);
}

void TestListingParser::nextPageLink_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("link");

    QTest::newRow("a next-page link is taken from between the single quotes")
        << nextPageLine("http://m.example/list?p=2") << QByteArray("http://m.example/list?p=2");
    // Both &amp; and &AMP; become &.
    QTest::newRow("every &amp; in the link becomes &, in capitals too")
        << nextPageLine("/list?a=1&amp;b=2&AMP;c=3") << QByteArray("/list?a=1&b=2&c=3");
    // With two links on one line the first is taken, even though 下一页 follows the second.
    QTest::newRow("the first single-quoted link on the line counts")
        << "<a href='/list?p=1'>" + GBK("上一页</a> <a href='/list?p=3'>下一页</a>")
        << QByteArray("/list?p=1");
    // Only a single-quoted link counts.
    QTest::newRow("a double-quoted link gives none")
        << GBK("<a href=\"/list?p=2\">下一页</a>") << QByteArray();
    QTest::newRow("a link without 下一页 on its line gives none")
        << QByteArray("<a href='/list?p=2'>next</a>") << QByteArray();
}

void TestListingParser::nextPageLink()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, link);
    QCOMPARE(::nextPageLink(line), link);
}

void TestListingParser::blockPassesFilter_data()
{
    QTest::addColumn<bool>("sourceChecked");
    QTest::addColumn<int>("sourceIndex");
    QTest::addColumn<bool>("priceChecked");
    QTest::addColumn<int>("priceIndex");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("price");
    QTest::addColumn<bool>("passes");

    const QByteArray one = GBK("￥1.00");
    const QByteArray other = GBK("￥9.90");
    // Columns: source radio checked and its index, price radio checked and its index. The row
    // names give the indexes: source 0 全部, 1 淘宝网, 2 天猫, 3 聚划算, 4 淘金币; price 0 全部, 1 1元秒杀, 2 非1元秒杀.
    QTest::newRow("the window's opening state lets every block pass")
        << false << 0 << true << 0 << QByteArray() << other << true;
    QTest::newRow("source 全部 lets any source pass")
        << true << 0 << false << 0 << GBK("淘宝网") << other << true;
    QTest::newRow("source 淘宝网 passes 淘宝网") << true << 1 << false << 0 << GBK("淘宝网") << other << true;
    QTest::newRow("source 天猫 passes 天猫") << true << 2 << false << 0 << GBK("天猫") << other << true;
    QTest::newRow("source 天猫 fails 淘宝网") << true << 2 << false << 0 << GBK("淘宝网") << other << false;
    QTest::newRow("source 聚划算 passes 聚划算") << true << 3 << false << 0 << GBK("聚划算") << other << true;
    QTest::newRow("source 淘金币 passes 淘金币") << true << 4 << false << 0 << GBK("淘金币") << other << true;
    QTest::newRow("source 淘金币 fails 天猫") << true << 4 << false << 0 << GBK("天猫") << other << false;
    // The source must match exactly; a trailing blank fails it.
    QTest::newRow("a source with a trailing blank fails")
        << true << 2 << false << 0 << GBK("天猫 ") << other << false;
    // Source index -1 and price index 3, beyond the listed choices, pass nothing.
    QTest::newRow("no source selection passes nothing")
        << true << -1 << false << 0 << GBK("天猫") << other << false;
    // When the source radio is checked the price setting is ignored: price index 1 with ￥9.90
    // would fail, yet the block passes.
    QTest::newRow("the source filter decides alone, whatever the price filter shows")
        << true << 2 << true << 1 << GBK("天猫") << other << true;
    QTest::newRow("price 全部 lets any price pass")
        << false << 0 << true << 0 << QByteArray() << other << true;
    QTest::newRow("price 1元秒杀 passes ￥1.00") << false << 0 << true << 1 << QByteArray() << one << true;
    QTest::newRow("price 1元秒杀 fails another price")
        << false << 0 << true << 1 << QByteArray() << other << false;
    QTest::newRow("price 1元秒杀 fails a half-width yen sign") << false << 0 << true << 1 << QByteArray()
                                                               << QByteArray("\xA5"
                                                                             "1.00")
                                                               << false;
    QTest::newRow("price 非1元秒杀 fails ￥1.00") << false << 0 << true << 2 << QByteArray() << one << false;
    // 非1元秒杀 passes any price but ￥1.00, even an empty one.
    QTest::newRow("price 非1元秒杀 passes an empty price")
        << false << 0 << true << 2 << QByteArray() << QByteArray() << true;
    QTest::newRow("no price selection passes nothing")
        << false << 0 << true << 3 << QByteArray() << one << false;
    // With neither radio checked nothing passes, unlike the opening state, where the price radio
    // is checked on 全部.
    QTest::newRow("neither radio button checked passes nothing")
        << false << 0 << false << 0 << GBK("天猫") << one << false;
}

void TestListingParser::blockPassesFilter()
{
    QFETCH(bool, sourceChecked);
    QFETCH(int, sourceIndex);
    QFETCH(bool, priceChecked);
    QFETCH(int, priceIndex);
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, price);
    QFETCH(bool, passes);

    ItemTable table;
    FeedTable feeds;
    FakeWindow window;
    window.sourceChecked = sourceChecked;
    window.source = sourceIndex;
    window.priceChecked = priceChecked;
    window.price = priceIndex;
    const CancelToken cancel;
    const CollectJob job(table, feeds, window, cancel, {});
    ListingBlock block;
    block.source = source;
    block.price = price;
    QCOMPARE(job.blockPassesFilter(block), passes);
}

void TestListingParser::sourceFilterLeavesPriceControlsUnread()
{
    ItemTable table;
    FeedTable feeds;
    FakeWindow window;
    window.sourceChecked = true;
    const CancelToken cancel;
    const CollectJob job(table, feeds, window, cancel, {});
    QVERIFY(job.blockPassesFilter(blockOf(Full)));
    // priceReads counts reads of the price controls; zero shows that a checked source radio
    // decides without looking at them.
    QCOMPARE(window.priceReads.load(), 0);
}

QTEST_APPLESS_MAIN(TestListingParser)
#include "test_listingparser.moc"
