/*
 * Renders ItemTable snapshots with JsonLines::render and parses the output back with QJsonDocument
 * to check every text field, the mobile flag and the key order. Row zero of a snapshot is the
 * header and gives no line, so tests put an empty Cells there before the data row. TextFields
 * pairs each JSON key with its table column; column 4 holds the mobile cell, written as a JSON
 * boolean.
 */
#include "ExportSampleTable.h"
#include "cli/JsonLines.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// The JSON Lines table as a JSON reader reads it back: every cell's text exactly, whatever
// characters it holds.
class TestJsonLines : public QObject
{
    Q_OBJECT

private slots:
    void everyCellReadsBack_data();
    void everyCellReadsBack();
    void keysComeInTheDocumentedOrder();
    void headerRowAloneGivesNoLine();
};

namespace {

// Nine text keys; with mobile each object has ten. The order here is the expected key order,
// except that mobile comes right after source.
const std::vector<std::pair<QString, int>> TextFields{
    {"time", 0},   {"name", 1},  {"url", 7},     {"price", 2},   {"original_price", 10},
    {"source", 3}, {"stock", 5}, {"picture", 8}, {"qrcode", 11},
};

// Puts the same text in every text column and the mobile text in column 4, so a key read from the
// wrong column still shows up only if its column differs; column 4 always differs from the rest.
ItemTable::Cells rowOf(const char *utf8, const char *mobile = "")
{
    ItemTable::Cells cells;
    for (const auto &[name, column] : TextFields)
        cells[column] = utf8ToGbk(utf8);
    cells[4] = utf8ToGbk(mobile);
    return cells;
}

} // namespace

void TestJsonLines::everyCellReadsBack_data()
{
    QTest::addColumn<ItemTable::Cells>("cells");
    QTest::addColumn<bool>("mobile");

    QTest::newRow("quotes, backslashes and markup") << rowOf("a \"b\" \\c\\ <b>&amp;</b> 'd'") << false;
    QTest::newRow("line breaks, tabs and other control characters")
        << rowOf("a\r\nb\tc\x01\x1f\x7f", "是") << true;
    QTest::newRow("Chinese text and full-width signs") << rowOf("￥1.00 小米手环 淘金币！", "是") << true;
    QTest::newRow("empty cells") << rowOf("") << false;
    // Only the exact text 是 makes mobile true; one trailing blank turns it false.
    QTest::newRow("a mobile cell with a blank after 是 is not mobile") << rowOf("x", "是 ") << false;

    ItemTable table;
    fillSampleTable(table);
    const auto rows = table.snapshot();
    // Starts at 1 to skip the header row; the expected flag is computed from column 4 by the same
    // exact match.
    for (std::size_t row = 1; row < rows.size(); ++row)
        QTest::addRow("row %d of the export sample", int(row)) << rows[row] << (rows[row][4] == GBK("是"));
}

void TestJsonLines::everyCellReadsBack()
{
    QFETCH(ItemTable::Cells, cells);
    QFETCH(bool, mobile);

    // The empty first row takes the header's place, so the output holds exactly one line for
    // cells.
    const QByteArray out = JsonLines::render({ItemTable::Cells{}, cells});
    QVERIFY(out.endsWith('\n'));
    // JSON allows no control character inside a string, and JSON Lines none inside a line.
    for (const char c : out.chopped(1))
        QVERIFY2(uchar(c) >= 0x20, qPrintable(QString::number(uchar(c))));
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    for (const auto &[name, column] : TextFields) {
        QVERIFY2(object.value(name).isString(), qPrintable(name));
        QCOMPARE(object.value(name).toString(), gbkToUnicode(cells[column]));
    }
    QCOMPARE(object.value("mobile"), QJsonValue(mobile));
    // The size check catches any key beyond the ten expected.
    QCOMPARE(object.size(), qsizetype(TextFields.size() + 1));
}

// Readers that show the lines as they are (grep, a log viewer) see the fields as the manual
// lists them.
void TestJsonLines::keysComeInTheDocumentedOrder()
{
    ItemTable::Cells cells;
    for (const auto &[name, column] : TextFields)
        cells[column] = name.toLatin1();
    cells[4] = GBK("是");
    // Compact output with no spaces, mobile as a bare true, and one trailing newline.
    QCOMPARE(JsonLines::render({ItemTable::Cells{}, cells}),
             QByteArray(R"({"time":"time","name":"name","url":"url","price":"price",)"
                        R"("original_price":"original_price","source":"source","mobile":true,)"
                        R"("stock":"stock","picture":"picture","qrcode":"qrcode"})"
                        "\n"));
}

void TestJsonLines::headerRowAloneGivesNoLine()
{
    ItemTable table;
    table.writeHeader();
    // A header row alone gives empty output, not even a newline.
    QCOMPARE(JsonLines::render(table.snapshot()), QByteArray());
}

QTEST_GUILESS_MAIN(TestJsonLines)
#include "test_jsonlines.moc"
