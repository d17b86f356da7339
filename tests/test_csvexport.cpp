#include "ExportSampleTable.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>

class TestCsvExport : public QObject
{
    Q_OBJECT

private slots:
    void fileStartsWithTheByteOrderMarkAndEndsLinesWithCrLf();
    void pythonsCsvReaderReadsBackEveryCell();
};

namespace {

void fillAwkwardTable(ItemTable &table)
{
    fillSampleTable(table);
    const int row = table.rowCount();
    table.insertRow(QByteArray("09:00"), row);
    table.setCell(row, 1, utf8ToGbk("引号\"、逗号,、换行\r\n、制表\t"));
    table.setCell(row, 2, utf8ToGbk("￥1.00"));
    table.setCell(row, 3, utf8ToGbk("聚划算"));
    table.setCell(row, 7, QByteArray("http://item.example.com/?a=1,2"));
}

} // namespace

void TestCsvExport::fileStartsWithTheByteOrderMarkAndEndsLinesWithCrLf()
{
    ItemTable table;
    fillSampleTable(table);
    const QByteArray csv = exportFile(table, ExportFormat::Csv);
    QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
    QVERIFY(csv.endsWith("\r\n"));
    QCOMPARE(csv.count("\r\n"), table.rowCount());
    QVERIFY(!csv.contains("\n\n"));
    // The header names the seven columns of the text export, in UTF-8.
    const QByteArray header = csv.mid(3, csv.indexOf("\r\n") - 3);
    QCOMPARE(header.split(',').size(), 7);
    QVERIFY(QString::fromUtf8(header).contains(QStringLiteral("名称")));
}

void TestCsvExport::pythonsCsvReaderReadsBackEveryCell()
{
    ItemTable table;
    fillAwkwardTable(table);
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write(exportFile(table, ExportFormat::Csv));
    file.close();

    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,json,sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f))))"),
                  file.fileName()});
    QVERIFY(python.waitForFinished(60000));
    QCOMPARE(python.exitCode(), 0);
    const QJsonArray lines = QJsonDocument::fromJson(python.readAllStandardOutput()).array();

    const auto rows = table.snapshot();
    QCOMPARE(lines.size(), qsizetype(rows.size()));
    const int columns[] = {0, 1, 2, 3, 4, 5, 7};
    for (size_t r = 0; r < rows.size(); ++r) {
        const QJsonArray line = lines.at(r).toArray();
        QCOMPARE(line.size(), 7);
        for (int i = 0; i < 7; ++i)
            QCOMPARE(line.at(i).toString(), gbkToUnicode(rows[r][columns[i]]));
    }
}

QTEST_GUILESS_MAIN(TestCsvExport)
#include "test_csvexport.moc"
