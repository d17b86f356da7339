/*
 * Tests the HTML export of an ItemTable as raw bytes, GBK text included, with lines ending in
 * \r\n. A sample table must give a stored page byte for byte, and a one-row table gives a page of
 * fixed line layout. HtmlExport::escape is checked on its own for markup characters. A final
 * table-driven test shows which addresses in column 7 become an href and which are kept only as an
 * escaped title attribute.
 */
#include "ExportSampleTable.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "export/HtmlExport.h"

#include <QTest>

class TestHtmlExport : public QObject
{
    Q_OBJECT

private slots:
    void smallTableGivesTheStoredPageByteForByte();
    void oneDataRowGivesTwentyOneLines();
    void escape_data();
    void escape();
    void onlyWebAddressesBecomeLiveLinks_data();
    void onlyWebAddressesBecomeLiveLinks();
};

void TestHtmlExport::smallTableGivesTheStoredPageByteForByte()
{
    ItemTable table;
    fillSampleTable(table);
    // The empty check makes a missing or unreadable stored page fail here rather than be compared
    // against nothing.
    const QByteArray expected = readTestData("export_small.html");
    QVERIFY(!expected.isEmpty());
    QCOMPARE(exportFile(table, ExportFormat::Html), expected);
}

void TestHtmlExport::oneDataRowGivesTwentyOneLines()
{
    ItemTable table;
    table.writeHeader();
    table.insertRow("09:00", 1);
    const QByteArray page = exportFile(table, ExportFormat::Html);

    QVERIFY(page.endsWith("</tr></table></body></html>\r\n"));
    const QByteArrayList lines = page.chopped(2).split('\n');
    QCOMPARE(lines.size(), 21);
    QCOMPARE(lines[19], QByteArray("</tr>\r"));
    // Row number 1, the time with a leading blank, and with no name and no address an empty href
    // around empty link text.
    QVERIFY(lines[20].startsWith("<tr><td>1</td><td> 09:00</td><td><a href='' target='_blank'></a></td>"));
}

void TestHtmlExport::escape_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("escaped");

    QTest::newRow("each markup character becomes its character reference")
        << QByteArray("&<>\"'") << QByteArray("&amp;&lt;&gt;&quot;&#39;");
    // The ampersand is always replaced, so escaping is not idempotent: "&amp;" becomes
    // "&amp;amp;".
    QTest::newRow("an existing reference is escaped again, so it shows as typed")
        << QByteArray("&amp;") << QByteArray("&amp;amp;");
    // The GBK bytes of the name come out unchanged between the replaced angle brackets.
    QTest::newRow("Chinese text around markup keeps its bytes")
        << GBK("<新款>") << QByteArray("&lt;" + GBK("新款") + "&gt;");
    QTest::newRow("text without markup is unchanged") << GBK("天猫 99.00") << GBK("天猫 99.00");
    QTest::newRow("the empty text stays empty") << QByteArray() << QByteArray();
}

void TestHtmlExport::escape()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, escaped);
    QCOMPARE(HtmlExport::escape(text), escaped);
}

void TestHtmlExport::onlyWebAddressesBecomeLiveLinks_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("link");

    QTest::newRow("an http address is a live link")
        << QByteArray("http://item.example.com/1") << QByteArray("<a href='http://item.example.com/1' ");
    QTest::newRow("an https address is a live link")
        << QByteArray("https://item.example.com/1") << QByteArray("<a href='https://item.example.com/1' ");
    QTest::newRow("the scheme is read in any case")
        << QByteArray("HtTpS://item.example.com/1") << QByteArray("<a href='HtTpS://item.example.com/1' ");
    // The empty address takes the live-link form with an empty href, as in the one-row test.
    QTest::newRow("the empty address stays an empty href") << QByteArray() << QByteArray("<a href='' ");
    // Any other address goes into a title attribute instead of href, escaped like text, so its
    // single quotes become &#39;.
    QTest::newRow("a javascript address is kept as the title only")
        << QByteArray("javascript:alert('x')") << QByteArray("<a title='javascript:alert(&#39;x&#39;)' ");
    QTest::newRow("a javascript address in capitals is inert too")
        << QByteArray("JavaScript:alert(1)") << QByteArray("<a title='JavaScript:alert(1)' ");
    QTest::newRow("a blank before the scheme makes the address inert")
        << QByteArray(" javascript:alert(1)") << QByteArray("<a title=' javascript:alert(1)' ");
    QTest::newRow("a blank before http makes the address inert")
        << QByteArray(" http://item.example.com/1") << QByteArray("<a title=' http://item.example.com/1' ");
    QTest::newRow("a data address is inert") << QByteArray("data:text/html,<b>x</b>")
                                             << QByteArray("<a title='data:text/html,&lt;b&gt;x&lt;/b&gt;' ");
    QTest::newRow("a file address is inert")
        << QByteArray("file:///etc/passwd") << QByteArray("<a title='file:///etc/passwd' ");
    QTest::newRow("an address without a scheme is inert")
        << QByteArray("item.example.com/1") << QByteArray("<a title='item.example.com/1' ");
    // "httpx" shares the first four letters with http yet stays inert, so the whole scheme is
    // matched.
    QTest::newRow("a scheme that only begins with http is inert")
        << QByteArray("httpx://item.example.com/1") << QByteArray("<a title='httpx://item.example.com/1' ");
}

void TestHtmlExport::onlyWebAddressesBecomeLiveLinks()
{
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, link);
    ItemTable table;
    table.writeHeader();
    table.insertRow("09:00", 1);
    // Column 1 gives the link text and column 7 the address, both in table row 1, the single data
    // row.
    table.setCell(1, 1, "name");
    table.setCell(1, 7, address);
    const QByteArray page = exportFile(table, ExportFormat::Html);

    // Both forms end in target='_blank' around the name, so only the attribute part varies from
    // row to row.
    const QByteArray row = "<tr><td>1</td><td> 09:00</td><td>" + link + "target='_blank'>name</a></td>";
    // On failure the message shows the page from the first data row onwards.
    QVERIFY2(page.contains(row), page.mid(page.indexOf("<tr><td>1")).constData());
}

QTEST_GUILESS_MAIN(TestHtmlExport)
#include "test_htmlexport.moc"
