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
};

void TestHtmlExport::smallTableGivesTheStoredPageByteForByte()
{
    ItemTable table;
    fillSampleTable(table);
    const QByteArray expected = readTestData("export_small.html");
    QVERIFY(!expected.isEmpty());
    QCOMPARE(HtmlExport::render(table.snapshot()), expected);
}

void TestHtmlExport::oneDataRowGivesTwentyOneLines()
{
    ItemTable table;
    table.writeHeader();
    table.insertRow("09:00", 1);
    const QByteArray page = HtmlExport::render(table.snapshot());

    QVERIFY(page.endsWith("</tr></table></body></html>\r\n"));
    const QByteArrayList lines = page.chopped(2).split('\n');
    QCOMPARE(lines.size(), 21);
    QCOMPARE(lines[19], QByteArray("</tr>\r"));
    QVERIFY(lines[20].startsWith("<tr><td>1</td><td> 09:00</td><td><a href='' target='_blank'></a></td>"));
}

void TestHtmlExport::escape_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("escaped");

    QTest::newRow("each markup character becomes its character reference")
        << QByteArray("&<>\"'") << QByteArray("&amp;&lt;&gt;&quot;&#39;");
    QTest::newRow("an existing reference is escaped again, so it shows as typed")
        << QByteArray("&amp;") << QByteArray("&amp;amp;");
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

QTEST_GUILESS_MAIN(TestHtmlExport)
#include "test_htmlexport.moc"
