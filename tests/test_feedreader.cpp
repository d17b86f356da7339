/*
 * Tests three feed helpers on bodies built to exact shapes. unwrapFeed strips the callback
 * markers, and listingAddressFromFeed takes the "more" member from the unwrapped text as bytes.
 * feedListingAddress does both on a raw body, giving null when the body passes MaxFeedBytes or
 * holds MaxFeedValues or more separators outside strings and comments. The helpers in the
 * anonymous namespace build bodies of an exact size, separator count or nesting depth for the
 * table-driven rows.
 */
#include "collect/FeedReader.h"
#include "core/Gbk.h"

#include <QTest>

class TestFeedReader : public QObject
{
    Q_OBJECT

private slots:
    void unwrapFeed_data();
    void unwrapFeed();
    void feedGivesListingAddress_data();
    void feedGivesListingAddress();
    void feedBeyondTheBoundsIsUnreadable_data();
    void feedBeyondTheBoundsIsUnreadable();
};

namespace {
// The 30-byte callback opening that unwrapFeed looks for; once it is found, the ");" closing
// markers are removed as well.
const QByteArray Opening = QByteArrayLiteral("$rundata.parameters.get('cb')(");

// The marker nested in itself `levels` deep: each removal joins the outer halves into a new one.
QByteArray nestedMarkers(int levels)
{
    // Each level wraps the body in Opening's first 15 bytes and its last 15. For example, two
    // levels give 15 bytes, then Opening, then 15 bytes, 60 in all, and removing the inner Opening
    // leaves one Opening again.
    QByteArray body = Opening;
    const qsizetype half = Opening.size() / 2;
    for (int level = 1; level < levels; ++level)
        body = Opening.left(half) + body + Opening.mid(half);
    return body;
}

// A feed naming "x" whose body holds exactly `separators` of the bytes ',', ':' and '['.
QByteArray feedWithSeparators(qsizetype separators)
{
    // The frame holds four separators (two colons, one comma and one '['), and s-3 copies of "0,"
    // less the last comma add s-4 commas. For example, 5 separators gives "0,0", which adds one
    // comma to the frame's four.
    QByteArray zeros = QByteArray("0,").repeated(separators - 3);
    zeros.chop(1);
    return "{\"more\":\"x\",\"x\":[" + zeros + "]}";
}

// A feed naming "x", padded with blanks to `size` bytes.
QByteArray feedOfSize(qsizetype size)
{
    const QByteArray feed = "{\"more\":\"x\"}";
    // The unpadded feed is 12 bytes, so size must be at least 12.
    return feed + QByteArray(size - feed.size(), ' ');
}
} // namespace

void TestFeedReader::unwrapFeed_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("a wrapped object comes out alone")
        << Opening + "{\"more\":\"x\"});" << QByteArray("{\"more\":\"x\"}");
    QTest::newRow("a body without the opening marker keeps its closing markers")
        << QByteArray("{\"more\":\"a);b\"});") << QByteArray("{\"more\":\"a);b\"});");
    QTest::newRow("every closing marker goes, those inside string values too")
        << Opening + "{\"more\":\"a);b\"});" << QByteArray("{\"more\":\"ab\"}");
    QTest::newRow("the opening marker twice goes in one pass")
        << Opening + Opening + "{\"more\":\"x\"});" << QByteArray("{\"more\":\"x\"}");
    QTest::newRow("an opening marker in capitals alone is not unwrapped")
        << QByteArray("$RUNDATA.PARAMETERS.GET('CB')({});")
        << QByteArray("$RUNDATA.PARAMETERS.GET('CB')({});");
    QTest::newRow("once unwrapping starts, capital markers are removed too")
        << Opening + "$RUNDATA.PARAMETERS.GET('CB')({});" << QByteArray("{}");
    QTest::newRow("a marker that the removal joins together goes in a further pass")
        << "$rundata.para" + Opening + "meters.get('cb')({});" << QByteArray("{}");
    QTest::newRow("markers nested eight deep still unwrap") << nestedMarkers(8) + "{}" << QByteArray("{}");
    // Nine levels still hold one Opening when the eighth pass ends, so it stays in the result.
    QTest::newRow("deeper nesting stops after eight passes")
        << nestedMarkers(9) + "{}" << QByteArray(Opening + "{}");
    QTest::newRow("an empty body stays empty") << QByteArray() << QByteArray();
}

void TestFeedReader::unwrapFeed()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, expected);
    // The global unwrapFeed needs the :: because the slot of the same name hides it inside the
    // class.
    QCOMPARE(::unwrapFeed(body), expected);
}

void TestFeedReader::feedGivesListingAddress_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("address");

    QTest::newRow("a wrapped feed with escaped slashes gives the plain address")
        << Opening + "{\"more\":\"http:\\/\\/m.example\\/list?a=1&b=2\",\"n\":3});"
        << QByteArray("http://m.example/list?a=1&b=2");
    QTest::newRow("a plain JSON body with plain slashes gives the same address")
        << QByteArray("{\"more\":\"http://m.example/list\"}") << QByteArray("http://m.example/list");
    QTest::newRow("a double quote inside the value leaves its backslash")
        << QByteArray("{\"more\":\"a\\\"b\"}") << QByteArray("a\\b");
    QTest::newRow("a backslash inside the value stays doubled")
        << QByteArray("{\"more\":\"a\\\\b\"}") << QByteArray("a\\\\b");
    QTest::newRow("control bytes come back as their escapes")
        << QByteArray("{\"more\":\"a\\tb\\u0001\"}") << QByteArray("a\\tb\\u0001");
    QTest::newRow("GBK bytes stand unchanged") << "{\"more\":\"" + GBK("秒杀") + "\"}" << GBK("秒杀");
    QTest::newRow("a number member gives its digits") << QByteArray("{\"more\":5}") << QByteArray("5");
    QTest::newRow("a boolean member gives its word") << QByteArray("{\"more\":true}") << QByteArray("true");
    QTest::newRow("an object member gives its spaced JSON text without quotes")
        << QByteArray("{\"more\":{\"a\":\"b/c\"}}") << QByteArray("{ a: b/c }");
    QTest::newRow("an array member gives its spaced JSON text")
        << QByteArray("{\"more\":[1,\"x\"]}") << QByteArray("[ 1, x ]");
    // A null member and a missing one both give the word null, so the two cannot be told apart
    // from the result.
    QTest::newRow("a null member gives null") << QByteArray("{\"more\":null}") << QByteArray("null");
    QTest::newRow("a missing member gives null") << QByteArray("{\"less\":\"x\"}") << QByteArray("null");
    QTest::newRow("a member name in capitals is another member")
        << QByteArray("{\"MORE\":\"x\"}") << QByteArray("null");
    QTest::newRow("an array at the top gives null") << QByteArray("[{\"more\":\"x\"}]") << QByteArray("null");
    QTest::newRow("a body that is not JSON gives null")
        << QByteArray("<html>busy</html>") << QByteArray("null");
    QTest::newRow("an empty body gives null") << QByteArray() << QByteArray("null");
}

void TestFeedReader::feedGivesListingAddress()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, address);
    // The address is read from the unwrapped text, so wrapped and plain bodies give the same
    // result.
    QCOMPARE(listingAddressFromFeed(::unwrapFeed(body)), address);
}

void TestFeedReader::feedBeyondTheBoundsIsUnreadable_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("address");

    // A body of exactly MaxFeedBytes is allowed; only larger bodies are refused.
    QTest::newRow("a body of the largest size is read") << feedOfSize(MaxFeedBytes) << QByteArray("x");
    QTest::newRow("a body one byte larger is unreadable")
        << feedOfSize(MaxFeedBytes + 1) << QByteArray("null");
    // Unwrapped, this body would be exactly MaxFeedBytes, but the opening and the closing ");" add
    // 32 bytes before the size is checked.
    QTest::newRow("a wrapped body is measured before it is unwrapped")
        << Opening + feedOfSize(MaxFeedBytes) + ");" << QByteArray("null");
    // The count must stay below MaxFeedValues: one fewer is read, and exactly that many is not.
    QTest::newRow("a body with one separator fewer than the bound is read")
        << feedWithSeparators(MaxFeedValues - 1) << QByteArray("x");
    QTest::newRow("a body with as many separators as the bound is unreadable")
        << feedWithSeparators(MaxFeedValues) << QByteArray("null");
    // These commas would reach the bound on their own if they were counted.
    const QByteArray many(MaxFeedValues, ',');
    QTest::newRow("separators inside double-quoted strings do not count")
        << "{\"more\":\"x\",\"y\":\"" + many + "\"}" << QByteArray("x");
    // The single-quoted string begins with a double quote, which must neither end it nor start
    // another string.
    QTest::newRow("separators inside single-quoted strings do not count")
        << "{\"more\":\"x\",\"y\":'\"" + many + "'}" << QByteArray("x");
    QTest::newRow("an escaped quote does not end the string")
        << "{\"more\":\"x\",\"y\":\"\\\"" + many + "\"}" << QByteArray("x");
    // The string holds one escaped backslash, so the quote after it closes the string and the
    // MaxFeedValues commas that follow count.
    QTest::newRow("an escaped backslash before the quote ends the string")
        << "{\"more\":\"x\",\"y\":[\"\\\\\"" + QByteArray(",0").repeated(MaxFeedValues) + "]}"
        << QByteArray("null");
    QTest::newRow("separators inside a block comment do not count")
        << "{\"more\":\"x\" /*/ " + many + " */}" << QByteArray("x");
    QTest::newRow("separators inside a line comment do not count")
        << "{\"more\":\"x\" // " + many + "\n}" << QByteArray("x");
    // The newline ends the line comment, and after it the MaxFeedValues commas of the array count.
    QTest::newRow("separators after a line comment count again")
        << "{\"more\":\"x\", // ,\n\"y\":[" + QByteArray("0,").repeated(MaxFeedValues) + "0]}"
        << QByteArray("null");

    // Each entry puts a comma and two colons inside its string and one comma before it, so 60,000
    // quoted separators must not count while the 20,000 outside strings do.
    QByteArray addresses;
    for (int k = 0; k < 20000; ++k)
        addresses += ",\"http://m.example/i?id=" + QByteArray::number(k) + ",a:b\"";
    QTest::newRow("a feed of 20,000 address strings is read")
        << "{\"more\":\"x\",\"items\":[\"\"" + addresses + "]}" << QByteArray("x");
}

void TestFeedReader::feedBeyondTheBoundsIsUnreadable()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, address);
    // feedListingAddress takes the raw body, so these rows test the bounds together with
    // unwrapping and reading.
    QCOMPARE(feedListingAddress(body), address);
}

QTEST_APPLESS_MAIN(TestFeedReader)
#include "test_feedreader.moc"
