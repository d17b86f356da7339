/*
 * Tests ZeroStockFilterJob by running it synchronously on an ItemTable whose column 5 holds each
 * row's stock in GBK, with a RecordingWindowPort that records what the job reports. Rows whose
 * stock reads as zero or as no number are removed, the rest keep their order, and the header row
 * stays. One OfferCount status carrying the number of rows left is recorded, and no message. A
 * table holding only the header gets the NothingToFilter message, no status, and keeps its single
 * row.
 */
#include "RecordingWindowPort.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "maintain/ZeroStockFilterJob.h"

#include <QTest>

class TestZeroStockFilter : public QObject
{
    Q_OBJECT

private slots:
    void removesRowsWhoseStockReadsAsZero_data();
    void removesRowsWhoseStockReadsAsZero();
    void headerRowAloneShowsTheMessageAndLeavesTheLabel();
};

void TestZeroStockFilter::removesRowsWhoseStockReadsAsZero_data()
{
    QTest::addColumn<QByteArrayList>("stocks");
    QTest::addColumn<QByteArrayList>("kept"); // the stocks of the rows left, in table order

    QTest::newRow("zero, empty and letters are removed while 3 and -1 stay")
        << QByteArrayList{"0", "", "abc", "3", "-1"} << QByteArrayList{"3", "-1"};
    QTest::newRow("two adjacent zeros are both removed")
        << QByteArrayList{"5", "0", "0.0", "7"} << QByteArrayList{"5", "7"};
    QTest::newRow("a count within one ten-millionth of zero is removed, a larger one stays")
        << QByteArrayList{"0.00000001", "-0.0000001", "0.000001"} << QByteArrayList{"0.000001"};
    QTest::newRow("a count followed by a unit counts as that number")
        << QByteArrayList{"12件", "0件"} << QByteArrayList{"12件"};
    QTest::newRow("when every row is removed the header row remains")
        << QByteArrayList{"0", "", "x"} << QByteArrayList{};
}

void TestZeroStockFilter::removesRowsWhoseStockReadsAsZero()
{
    QFETCH(QByteArrayList, stocks);
    QFETCH(QByteArrayList, kept);

    ItemTable table;
    table.writeHeader();
    for (const QByteArray &stock : stocks) {
        const int row = table.rowCount();
        // Each row goes at the end with a start time, and its stock is converted from UTF-8 to GBK
        // so that the unit text compares as the table stores it.
        table.insertRow("10:00", row);
        table.setCell(row, 5, utf8ToGbk(stock.constData()));
    }
    RecordingWindowPort window;
    ZeroStockFilterJob(table, window).run();

    QByteArrayList left;
    // The loop starts at row 1 so the header's column 5 is not read as a stock.
    for (int row = 1; row < table.rowCount(); ++row)
        left.append(*table.getCell(row, 5));
    QByteArrayList expected;
    for (const QByteArray &stock : kept)
        expected.append(utf8ToGbk(stock.constData()));
    QCOMPARE(left, expected);
    QCOMPARE(table.getCell(0, 0), GBK("时间"));
    // The single status carries the count of rows left, for example 2 for the first data row.
    QCOMPARE(window.statuses(), (QList<JobStatus>{{JobStatus::OfferCount, int(kept.size())}}));
    QVERIFY(window.messages().isEmpty());
}

void TestZeroStockFilter::headerRowAloneShowsTheMessageAndLeavesTheLabel()
{
    ItemTable table;
    table.writeHeader();
    RecordingWindowPort window;
    ZeroStockFilterJob(table, window).run();

    QCOMPARE(window.messages(), QList<JobMessage>{{.kind = JobMessage::NothingToFilter}});
    QVERIFY(window.statuses().isEmpty());
    QCOMPARE(table.rowCount(), 1);
}

QTEST_GUILESS_MAIN(TestZeroStockFilter)
#include "test_zerostockfilter.moc"
