#include "core/CancelToken.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "export/TableRender.h"

#include <QTest>

#include <atomic>
#include <thread>

namespace {

constexpr int Rows = 20000;

QByteArray joined(const QByteArrayList &chunks)
{
    return chunks.join();
}

// Row r holds the name "s<k>"; the table of any one moment has k - r the same on every row.
void fillSequence(ItemTable &table, int rows)
{
    table.writeHeader();
    for (int k = 1; k <= rows; ++k) {
        table.insertRow("10:00", k);
        table.setCell(k, 1, "s" + QByteArray::number(k));
    }
}

// The distinct values of k - r over the lines of a text export of such a table.
QSet<long long> offsetsIn(const QByteArray &file)
{
    QSet<long long> offsets;
    const QByteArray nameLabel = GBK("  名称：s");
    for (const QByteArray &line : file.split('\n')) {
        const qsizetype name = line.indexOf(nameLabel);
        if (name < 0)
            continue;
        const long long row = line.left(line.indexOf('.')).toLongLong();
        const qsizetype start = name + nameLabel.size();
        const long long k = line.mid(start, line.indexOf(' ', start) - start).toLongLong();
        offsets.insert(k - row);
    }
    return offsets;
}

} // namespace

class TestTableRender : public QObject
{
    Q_OBJECT

private slots:
    void aStillTableGivesTheRenderOfItsRows();
    void rowsMovingUnderTheSlicesStillGiveOneMomentsTable();
    void aCancelledRenderStops();
};

void TestTableRender::aStillTableGivesTheRenderOfItsRows()
{
    ItemTable table;
    fillSequence(table, Rows);
    const CancelToken cancel;
    const RenderedTable rendered = renderTable(table, ExportFormat::Text, cancel);
    QCOMPARE(rendered.dataRows, Rows);
    QVERIFY(rendered.chunks.size() > 1); // the test covers the joins between chunks
    // The file of the same rows in one piece.
    const ExportLayout &layout = exportLayout(ExportFormat::Text);
    QByteArray whole = layout.head;
    const auto rows = table.snapshot();
    for (std::size_t r = std::size_t(layout.firstRow); r < rows.size(); ++r)
        layout.appendRow(whole, r, rows[r]);
    QCOMPARE(joined(rendered.chunks), whole + layout.closing);
}

// A job takes the first row away and appends one at the end, again and again: every row moves
// up between any two slices.
void TestTableRender::rowsMovingUnderTheSlicesStillGiveOneMomentsTable()
{
    ItemTable table;
    fillSequence(table, Rows);
    std::atomic<bool> done{false};
    std::atomic<int> moves{0};
    std::thread mover([&] {
        for (int k = Rows + 1; !done; ++k) {
            table.deleteRow(1);
            table.insertRow("10:00", table.rowCount());
            table.setCell(table.rowCount() - 1, 1, "s" + QByteArray::number(k));
            ++moves;
        }
    });
    while (moves < 100)
        std::this_thread::yield();
    const CancelToken cancel;
    const RenderedTable rendered = renderTable(table, ExportFormat::Text, cancel);
    done = true;
    mover.join();

    // A row may be away for the moment between its removal and the next one's arrival.
    QVERIFY(rendered.dataRows == Rows || rendered.dataRows == Rows - 1);
    QCOMPARE(offsetsIn(joined(rendered.chunks)).size(), 1);
}

void TestTableRender::aCancelledRenderStops()
{
    ItemTable table;
    fillSequence(table, 10);
    CancelToken cancel;
    cancel.cancel();
    const RenderedTable rendered = renderTable(table, ExportFormat::Html, cancel);
    QVERIFY(rendered.cancelled);
    QVERIFY(rendered.chunks.isEmpty());
}

QTEST_APPLESS_MAIN(TestTableRender)
#include "test_tablerender.moc"
