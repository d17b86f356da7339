/*
 * Checks the CSV export of the item table in three ways: the raw bytes (a UTF-8 byte order mark,
 * CRLF line ends, a seven-column header), a read-back of every cell by Python's csv module, and
 * the handling of cells that begin like spreadsheet formulas. The read-back writes the export to a
 * temporary file, runs python3 on it as a separate process and parses the JSON it prints. Table
 * cells are GBK bytes, so each is converted to Unicode before it is compared with what the reader
 * returns.
 */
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
    void cellsThatWouldRunAsFormulasReadAsText_data();
    void cellsThatWouldRunAsFormulasReadAsText();
};

namespace {

// The cells of the file as Python's csv module reads them, as a spreadsheet import would.
QJsonArray readBack(const QByteArray &csv)
{
    // On any failure (the temporary file can't be opened, python3 exits with an error or runs past
    // a minute) the result is an empty array. The callers' size comparisons then fail instead of
    // the test hanging.
    QTemporaryFile file;
    if (!file.open())
        return {};
    file.write(csv);
    // Closing flushes the bytes so Python can open the file by name. The file stays on disk until
    // the QTemporaryFile is destroyed when this function returns.
    file.close();
    QProcess python;
    // utf-8-sig drops the byte order mark, so the first header cell comes back without it.
    // newline='' lets the csv module keep the CR LF inside a quoted cell as part of the cell.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,json,sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f))))"),
                  file.fileName()});
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

void fillAwkwardTable(ItemTable &table)
{
    // One row is appended after the sample rows. Its name holds a quote, a comma, a CR LF and a
    // tab, so quoting and line breaks inside a cell must survive. Its address holds a comma.
    fillSampleTable(table);
    const int row = table.rowCount();
    // Inserting at the row count appends the row. Column 0 holds its time.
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
    // There is one CRLF per table row, the header row included, since rowCount counts it.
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
    const QJsonArray lines = readBack(exportFile(table, ExportFormat::Csv));

    const auto rows = table.snapshot();
    QCOMPARE(lines.size(), qsizetype(rows.size()));
    // The export's seven columns are the table's columns 0 to 5 and 7. Column 6 is left out.
    const int columns[] = {0, 1, 2, 3, 4, 5, 7};
    for (size_t r = 0; r < rows.size(); ++r) {
        const QJsonArray line = lines.at(r).toArray();
        QCOMPARE(line.size(), 7);
        for (int i = 0; i < 7; ++i) {
            const QString cell = gbkToUnicode(rows[r][columns[i]]);
            // The sample's stock of -1 starts like a formula (see below).
            QCOMPARE(line.at(i).toString(), cell == u"-1" ? QStringLiteral("'-1") : cell);
        }
    }
}

void TestCsvExport::cellsThatWouldRunAsFormulasReadAsText_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("read");

    QTest::newRow("an equals sign starts a formula") << "=HYPERLINK(\"http://x\",\"go\")"
                                                     << "'=HYPERLINK(\"http://x\",\"go\")";
    QTest::newRow("a plus sign starts a formula") << "+1+cmd|' /C calc'!A0"
                                                  << "'+1+cmd|' /C calc'!A0";
    QTest::newRow("a minus sign starts a formula") << "-2+3"
                                                   << "'-2+3";
    QTest::newRow("an at sign starts a formula") << "@SUM(1)"
                                                 << "'@SUM(1)";
    QTest::newRow("a tab before a formula") << "\t=1"
                                            << "'\t=1";
    QTest::newRow("a carriage return before a formula") << "\r=1"
                                                        << "'\r=1";
    QTest::newRow("signs inside a cell stay as they are") << "a=b+c-d@e"
                                                          << "a=b+c-d@e";
    QTest::newRow("a Chinese name stays as it is") << "纯棉T恤 -50%"
                                                   << "纯棉T恤 -50%";
    QTest::newRow("an empty cell stays empty") << ""
                                               << "";
}

void TestCsvExport::cellsThatWouldRunAsFormulasReadAsText()
{
    QFETCH(QString, cell);
    QFETCH(QString, read);

    ItemTable table;
    table.writeHeader();
    table.insertRow(QByteArray("10:00"), 1);
    // The same cell goes into every exported column except the time and column 4. The exported
    // positions 1, 2, 3, 5 and 6 checked below are these table columns 1, 2, 3, 5 and 7.
    for (const int column : {1, 2, 3, 5, 7})
        table.setCell(1, column, unicodeToGbk(cell));
    const QJsonArray lines = readBack(exportFile(table, ExportFormat::Csv));
    QCOMPARE(lines.size(), 2);
    const QJsonArray line = lines.at(1).toArray();
    QCOMPARE(line.size(), 7);
    // The time column, written by the program itself, gets no apostrophe.
    QCOMPARE(line.at(0).toString(), "10:00");
    for (const int i : {1, 2, 3, 5, 6})
        QCOMPARE(line.at(i).toString(), read);
}

QTEST_GUILESS_MAIN(TestCsvExport)
#include "test_csvexport.moc"
