/*
 * Checks the plain-text export: a stored sample file must match byte for byte, and generated
 * tables must give a title, an empty line and one numbered line for each data row, each line ended
 * by CRLF and the header row left out.
 */
#include "ExportSampleTable.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"

#include <QTest>

class TestTextExport : public QObject
{
    Q_OBJECT

private slots:
    void smallTableGivesTheStoredFileByteForByte();
    void linesAreNumberedByTableRow_data();
    void linesAreNumberedByTableRow();
};

void TestTextExport::smallTableGivesTheStoredFileByteForByte()
{
    ItemTable table;
    fillSampleTable(table);
    const QByteArray expected = readTestData("export_small.txt");
    // An empty result would mean that no stored file was read, and comparing against it would
    // prove nothing.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(exportFile(table, ExportFormat::Text), expected);
}

void TestTextExport::linesAreNumberedByTableRow_data()
{
    QTest::addColumn<int>("dataRows");
    QTest::addColumn<QByteArray>("lastLine");

    // Only the time column is set, so every label after it has an empty value.
    QTest::newRow("one data row gives the title, an empty line and line 1")
        << 1
        << QByteArray("1" +
                      GBK(". 时间：row1  名称：  秒杀价格：  来源：  手机秒杀：  总库存：  详细地址："));
    QTest::newRow("with twelve data rows the last line begins with 12")
        << 12
        << QByteArray("12" +
                      GBK(". 时间：row12  名称：  秒杀价格：  来源：  手机秒杀：  总库存：  详细地址："));
}

void TestTextExport::linesAreNumberedByTableRow()
{
    QFETCH(int, dataRows);
    QFETCH(QByteArray, lastLine);

    ItemTable table;
    table.writeHeader();
    for (int row = 1; row <= dataRows; ++row)
        table.insertRow("row" + QByteArray::number(row), row);
    const QByteArray file = exportFile(table, ExportFormat::Text);

    QVERIFY(file.endsWith("\r\n"));
    // Dropping the final CRLF keeps `split` from adding an empty last piece; splitting on '\n'
    // leaves '\r' at the end of every line but the last.
    const QByteArrayList lines = file.chopped(2).split('\n');
    // The title and the empty line come before the numbered lines, which gives `dataRows + 2`
    // lines.
    QCOMPARE(lines.size(), dataRows + 2);
    QCOMPARE(lines[0], GBK("Tessarine by Velmo！\r"));
    QCOMPARE(lines[1], QByteArray("\r"));
    QCOMPARE(lines.last(), lastLine);
    // Titles that no label repeats: the header row is not written.
    QVERIFY(!file.contains("MoreInfo") && !file.contains("Qrcode") && !file.contains(GBK("原价")));
}

QTEST_GUILESS_MAIN(TestTextExport)
#include "test_textexport.moc"
