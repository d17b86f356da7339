/*
 * Checks the item table through its public calls: a header row 0 above the data rows, cells read
 * back as optional text so that an absent cell differs from an empty one, and a cursor that
 * follows its row through deletions. Writers change the table while change readers, each opened
 * with a notify callback and a callback handed every existing row, later take batches of
 * TableChange and give each batch back with releaseBatch. Most tests build small tables with the
 * helpers below and compare snapshots, cursor positions or the kinds of change taken.
 */
#include "core/FreeElsewhere.h"
#include "core/Gbk.h"
#include "core/ItemTable.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

namespace {

// A table of `rows` rows in all (header included), each data row holding its number in column 1.
void fill(ItemTable &table, int rows)
{
    // Starts at 1 because the header row is already there, and inserting at the row count appends,
    // so the new row is r. For example, rows 3 gives the header plus rows 1 and 2 holding "1" and
    // "2".
    for (int r = 1; r < rows; ++r) {
        table.insertRow("t", table.rowCount());
        table.setCell(r, 1, QByteArray::number(r));
    }
}

// Joins the batches in the order they were taken, so a test can index changes across batch
// boundaries.
std::vector<TableChange> flatten(const ItemTable::ChangeBatches &batches)
{
    std::vector<TableChange> changes;
    for (const auto &batch : batches)
        changes.insert(changes.end(), batch->begin(), batch->end());
    return changes;
}

// Keeps only the kinds, so a whole replay can be compared with one list literal.
QList<TableChange::Kind> kindsOf(const std::vector<TableChange> &changes)
{
    QList<TableChange::Kind> kinds;
    for (const auto &change : changes)
        kinds << change.kind;
    return kinds;
}

} // namespace

// Each slot builds its own table; a slot ending in _data feeds the rows of the slot with the same
// name.
class TestItemTable : public QObject
{
    Q_OBJECT

private slots:
    void startsWithOneBlankHeaderRow();
    void absentIsDistinctFromEmpty_data();
    void absentIsDistinctFromEmpty();
    void outOfRangeWritesChangeNothing();
    void insertRowPlacesTheRow_data();
    void insertRowPlacesTheRow();
    void deleteRowMovesTheCursor_data();
    void deleteRowMovesTheCursor();
    void deleteRowsWhereEndsAsDeletingOneByOne_data();
    void deleteRowsWhereEndsAsDeletingOneByOne();
    void setRowCountKeepsTheHeaderAndDropsACursorOnARemovedRow();
    void resetTableEmptiesCellsAndWidthsButKeepsRows();
    void userEditsFollowTheRowWhenAJobMovedIt();
    void changeLogReplaysEveryChangeInOrder();
    void everyReaderGetsEveryChangeMadeAfterItOpened();
    void operationsAreIndivisibleAcrossThreads();
    void aBatchIsFreedOnceNoReaderHoldsIt();
    void whatIsFreedElsewhereIsFreedOnAnotherThread();
};

// Until writeHeader runs, the header cells are empty and every column is 60 wide; writeHeader sets
// the titles and widths, and column 7 gets width 0.
void TestItemTable::startsWithOneBlankHeaderRow()
{
    ItemTable table;
    QCOMPARE(table.rowCount(), 1);
    QCOMPARE(table.getCell(0, 0), std::optional<QByteArray>(QByteArray()));
    QCOMPARE(table.cursorRow(), -1);
    QCOMPARE(table.columnWidth(0), 60);
    table.writeHeader();
    QCOMPARE(table.getCell(0, 0), std::optional<QByteArray>(GBK("时间")));
    QCOMPARE(table.getCell(0, 11), std::optional<QByteArray>("Qrcode"));
    QCOMPARE(table.columnWidth(1), 360);
    QCOMPARE(table.columnWidth(7), 0);
}

// setRowCount(3) gives rows 0 to 2, so row 3 is the first absent row, and column 12 is the first
// absent column.
void TestItemTable::absentIsDistinctFromEmpty_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("present");

    QTest::newRow("an unwritten data cell is the empty text") << 1 << 6 << true;
    QTest::newRow("the reserved column 9 is the empty text") << 2 << 9 << true;
    QTest::newRow("row -1 is absent") << -1 << 0 << false;
    QTest::newRow("the row count is absent") << 3 << 0 << false;
    QTest::newRow("column 12 is absent") << 1 << 12 << false;
}

void TestItemTable::absentIsDistinctFromEmpty()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, present);
    ItemTable table;
    table.setRowCount(3);
    // has_value tells absent from present; a present cell in a new table holds empty text.
    const auto cell = table.getCell(row, column);
    QCOMPARE(cell.has_value(), present);
    if (present)
        QVERIFY(cell->isEmpty());
}

// Every call here names a row or column outside the table, a negative width, a row count of 0 that
// would drop the header, or a row that does not exist. The table must stay as new.
void TestItemTable::outOfRangeWritesChangeNothing()
{
    ItemTable table;
    table.setCell(0, 12, "x");
    table.setCell(1, 1, "x");
    table.setColumnWidth(12, 5);
    table.setColumnWidth(3, -1);
    table.setRowCount(0);
    table.deleteRow(1);
    QCOMPARE(table.rowCount(), 1);
    QCOMPARE(table.columnWidth(3), 60);
    QCOMPARE(table.snapshot()[0], ItemTable::Cells{});
}

void TestItemTable::insertRowPlacesTheRow_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("expectedRow");

    // With 3 rows, positions 3, 0 and 9 all append, so the row lands at 3; position 1 pushes the
    // old row 1 down.
    QTest::newRow("the row count appends") << 3 << 3;
    QTest::newRow("position 0 appends") << 0 << 3;
    QTest::newRow("a position beyond the end appends") << 9 << 3;
    QTest::newRow("a position inside inserts before that row") << 1 << 1;
}

void TestItemTable::insertRowPlacesTheRow()
{
    QFETCH(int, position);
    QFETCH(int, expectedRow);
    ItemTable table;
    table.setRowCount(3);
    table.insertRow("new", position);
    QCOMPARE(table.rowCount(), 4);
    QCOMPARE(table.getCell(expectedRow, 0), std::optional<QByteArray>("new"));
    QCOMPARE(table.getCell(expectedRow, 1), std::optional<QByteArray>(QByteArray()));
}

void TestItemTable::deleteRowMovesTheCursor_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("expectedCursor");
    // expectedShown is the number that fill wrote in column 1, so it names the original row the
    // cursor ends on.
    QTest::addColumn<int>("expectedShown"); // the number held by the row the cursor ends on

    // Rows 1 to 4 hold 1 to 4 and the cursor is on 4. Deleting row 2 leaves 1, 3, 4, so the cursor
    // is on row 3, still showing 4.
    QTest::newRow("on the last row the cursor moves up one row") << 5 << 4 << 2 << 3 << 4;
    QTest::newRow("elsewhere it keeps its row number") << 5 << 2 << 3 << 2 << 2;
    QTest::newRow("deleting its own row leaves it on the next row") << 5 << 2 << 2 << 2 << 3;
    // With only the header and row 1, deleting the cursor's row gives row 0, the header, which is
    // never a cursor row, so the cursor becomes -1.
    QTest::newRow("moving up onto the header row leaves no cursor") << 2 << 1 << 1 << -1 << -1;
}

void TestItemTable::deleteRowMovesTheCursor()
{
    QFETCH(int, rows);
    QFETCH(int, cursor);
    QFETCH(int, deleted);
    QFETCH(int, expectedCursor);
    QFETCH(int, expectedShown);
    ItemTable table;
    fill(table, rows);
    // The cursor move takes the row's id as well as the row number and column the caller saw.
    table.userMoveCursor(table.rowId(cursor), cursor, 2);
    table.deleteRow(deleted);
    QCOMPARE(table.cursorRow(), expectedCursor);
    // Column and contents are checked only when a cursor remains.
    if (expectedShown > 0) {
        QCOMPARE(table.cursorColumn(), 2);
        QCOMPARE(table.getCell(expectedCursor, 1),
                 std::optional<QByteArray>(QByteArray::number(expectedShown)));
    }
}

void TestItemTable::deleteRowsWhereEndsAsDeletingOneByOne_data()
{
    // Each character of stocks goes into column 5 of one data row, and '0' marks a row to delete.
    QTest::addColumn<int>("cursor"); // table row, -1 for none
    QTest::addColumn<QByteArray>("stocks");

    QTest::newRow("no cursor, rows spread through the table") << -1 << QByteArray("0100101");
    QTest::newRow("cursor above every deleted row") << 1 << QByteArray("1100101");
    QTest::newRow("cursor on a deleted row in the middle") << 3 << QByteArray("1101001");
    QTest::newRow("cursor on the last row, which goes") << 7 << QByteArray("1111100");
    QTest::newRow("cursor on the last row, which stays") << 7 << QByteArray("0101011");
    QTest::newRow("every row goes") << 4 << QByteArray("0000000");
    QTest::newRow("no row goes") << 5 << QByteArray("1111111");
}

void TestItemTable::deleteRowsWhereEndsAsDeletingOneByOne()
{
    QFETCH(int, cursor);
    QFETCH(QByteArray, stocks);
    ItemTable batch;
    ItemTable single;
    // Both tables are built alike, so any difference after the deletions comes from
    // deleteRowsWhere alone.
    for (ItemTable *table : {&batch, &single}) {
        table->setRowCount(int(stocks.size()) + 1);
        for (int row = 1; row <= stocks.size(); ++row) {
            table->setCell(row, 1, QByteArray::number(row));
            table->setCell(row, 5, stocks.mid(row - 1, 1));
        }
        if (cursor > 0)
            table->userMoveCursor(table->rowId(cursor), cursor, 2);
    }
    // Going bottom up keeps the numbers of rows not yet visited; going top down, each deletion
    // would shift the next row under the loop index.
    for (int row = int(stocks.size()); row >= 1; --row) {
        if (single.getCell(row, 5) == std::optional<QByteArray>("0"))
            single.deleteRow(row);
    }
    const int gone = batch.deleteRowsWhere(5, [](const QByteArray &stock) { return stock == "0"; });

    // The return value counts the rows deleted: "0100101" has four zeros, so 4.
    QCOMPARE(gone, int(stocks.count('0')));
    QCOMPARE(batch.snapshot(), single.snapshot());
    QCOMPARE(batch.cursorRow(), single.cursorRow());
    QCOMPARE(batch.cursorColumn(), single.cursorColumn());
}

void TestItemTable::setRowCountKeepsTheHeaderAndDropsACursorOnARemovedRow()
{
    ItemTable table;
    table.writeHeader();
    fill(table, 10);
    table.userMoveCursor(table.rowId(7), 7, 1);
    // Only the header stays, and the cursor on row 7 goes with its row, leaving -1.
    table.setRowCount(1);
    QCOMPARE(table.rowCount(), 1);
    QCOMPARE(table.getCell(0, 1), std::optional<QByteArray>(GBK("名称")));
    QCOMPARE(table.cursorRow(), -1);
}

void TestItemTable::resetTableEmptiesCellsAndWidthsButKeepsRows()
{
    ItemTable table;
    table.writeHeader();
    fill(table, 10);
    table.userMoveCursor(table.rowId(3), 3, 1);
    // resetTable empties every cell, header included, sets widths back to 60 and drops the cursor,
    // but keeps all 10 rows.
    table.resetTable();
    QCOMPARE(table.rowCount(), 10);
    QCOMPARE(table.cursorRow(), -1);
    for (int c = 0; c < ItemTable::ColumnCount; ++c)
        QCOMPARE(table.columnWidth(c), 60);
    for (const auto &row : table.snapshot())
        QCOMPARE(row, ItemTable::Cells{});
}

void TestItemTable::userEditsFollowTheRowWhenAJobMovedIt()
{
    ItemTable table;
    fill(table, 5);
    const quint64 fourth = table.rowId(4);
    const quint64 second = table.rowId(2);
    table.deleteRow(1); // a job removes a row while the user edits row 4 as the grid still shows it
    // The table finds the row by its id. The row seen as 4 is now row 3, so the edit lands there.
    table.userSetCell(fourth, 4, 5, "edited");
    QCOMPARE(table.getCell(3, 5), std::optional<QByteArray>("edited"));
    // This deletes the row that was row 2 (row 1 since the first deletion), so its id no longer
    // exists.
    table.deleteRow(1);
    table.userSetCell(second, 2, 5, "lost"); // that row is gone: the edit goes nowhere
    for (const auto &row : table.snapshot())
        QVERIFY(row[5] != "lost");
    table.userSetCell(table.rowId(0), 0, 1, "header"); // header cells are not the user's
    QCOMPARE(table.getCell(0, 1), std::optional<QByteArray>(QByteArray()));
}

void TestItemTable::changeLogReplaysEveryChangeInOrder()
{
    ItemTable table;
    int notifications = 0;
    const auto reader =
        table.openChangeReader([&] { ++notifications; }, [](quint64, const ItemTable::Cells &) {});
    table.resetTable();
    // The table already has one row, so this logs nothing. The expected kinds also show that the
    // user's cursor move adds no entry.
    table.setRowCount(1);
    table.insertRow("a", 1);
    table.insertRow("b", 2);
    table.setCell(2, 1, "name");
    table.userMoveCursor(table.rowId(2), 2, 1);
    table.deleteRow(1);
    QCOMPARE(notifications, 1); // one notification until the observer drains the log

    using K = TableChange::Kind;
    const auto changes = flatten(table.takeChanges(reader));
    QCOMPARE(kindsOf(changes),
             (QList<K>{K::Reset, K::RowInserted, K::RowInserted, K::CellSet, K::RowDeleted, K::CursorMoved}));
    QCOMPARE(changes[2].text, QByteArray("b"));
    QCOMPARE(changes[3].row, 2);
    QCOMPARE(changes[3].rowId, changes[2].rowId); // the cell was set in row "b"
    QCOMPARE(changes[4].rowId, changes[1].rowId);
    QCOMPARE(changes[5].row, 1); // the cursor stood on the last row and moved up

    // The earlier take emptied the log, so the next change notifies again.
    table.setCell(1, 2, "p");
    QCOMPARE(notifications, 2);
}

void TestItemTable::everyReaderGetsEveryChangeMadeAfterItOpened()
{
    using K = TableChange::Kind;
    ItemTable table;
    fill(table, 3);
    QList<QByteArray> firstRows;
    QList<quint64> firstIds;
    int firstNotified = 0;
    // Opening a reader first replays the existing rows, header included, with their ids. Only
    // later changes reach it through takeChanges.
    const auto first = table.openChangeReader([&] { ++firstNotified; },
                                              [&](quint64 id, const ItemTable::Cells &cells) {
                                                  firstIds << id;
                                                  firstRows << cells[1];
                                              });
    QCOMPARE(firstRows, (QList<QByteArray>{"", "1", "2"}));
    QCOMPARE(firstIds, (QList<quint64>{table.rowId(0), table.rowId(1), table.rowId(2)}));
    table.resetTable();
    // Opened after the reset, the second reader never sees the Reset.
    const auto second = table.openChangeReader({}, [](quint64, const ItemTable::Cells &) {});
    table.insertRow("a", 1);
    QCOMPARE(kindsOf(flatten(table.takeChanges(first))), (QList<K>{K::Reset, K::RowInserted}));
    table.deleteRow(1);
    // The first reader took everything after the insert, so the deletion notifies it a second
    // time.
    QCOMPARE(firstNotified, 2); // told again once it had taken everything
    QCOMPARE(kindsOf(flatten(table.takeChanges(second))), (QList<K>{K::RowInserted, K::RowDeleted}));
    QCOMPARE(kindsOf(flatten(table.takeChanges(first))), (QList<K>{K::RowDeleted}));
    QVERIFY(table.takeChanges(first).empty());

    table.closeChangeReader(first); // a closed reader holds nothing back from the others
    table.setCell(1, 1, "n");
    QVERIFY(table.takeChanges(first).empty());
    QCOMPARE(kindsOf(flatten(table.takeChanges(second))), (QList<K>{K::CellSet}));
}

void TestItemTable::operationsAreIndivisibleAcrossThreads()
{
    ItemTable table;
    std::atomic<bool> stop{false};
    // Each pass appends a row and fills it; every third pass deletes row 1. The main thread reads
    // snapshots and the last row at the same time, and every snapshot row must read either as the
    // header or as a finished "t" row.
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            const int r = table.rowCount();
            table.insertRow("t", r);
            table.setCell(r, 1, "n");
            if (i % 3 == 0)
                table.deleteRow(1);
        }
        stop = true;
    });
    while (!stop) {
        for (const auto &row : table.snapshot())
            QVERIFY(row[0].isEmpty() || row[0] == "t");
        table.getCell(table.rowCount() - 1, 1);
    }
    writer.join();
    // The loop does 2000 inserts, and the deletions at i = 0, 3, …, 1998 number 667. Adding the
    // header gives 1334 rows.
    QCOMPARE(table.rowCount(), 1 + 2000 - 667);
}

void TestItemTable::aBatchIsFreedOnceNoReaderHoldsIt()
{
    ItemTable table;
    const auto first = table.openChangeReader({}, [](quint64, const ItemTable::Cells &) {});
    const auto second = table.openChangeReader({}, [](quint64, const ItemTable::Cells &) {});
    table.setCell(0, 1, "t");
    // Both readers take the same single batch, each as a shared pointer.
    ItemTable::ChangeBatches firstTook = table.takeChanges(first);
    ItemTable::ChangeBatches secondTook = table.takeChanges(second);
    QCOMPARE(firstTook.size(), std::size_t(1));
    const std::weak_ptr<const std::vector<TableChange>> batch = firstTook.front();
    // Releasing one holder's copy leaves the batch alive while the other reader holds it. The
    // final check waits, because freeing may happen later than the call.
    ItemTable::releaseBatch(std::move(firstTook.front()));
    QVERIFY(!batch.expired()); // the second reader still reads it
    QCOMPARE(secondTook.front()->front().text, QByteArray("t"));
    ItemTable::releaseBatch(std::move(secondTook.front()));
    QTRY_VERIFY(batch.expired());
}

void TestItemTable::whatIsFreedElsewhereIsFreedOnAnotherThread()
{
    // Probe records the thread its destructor runs on. The field is atomic because another thread
    // writes it while this one polls it.
    struct Probe
    {
        explicit Probe(std::atomic<QThread *> &freedOn) : freedOn(freedOn) {}
        ~Probe() { freedOn = QThread::currentThread(); }
        std::atomic<QThread *> &freedOn;
    };
    std::atomic<QThread *> freedOn = nullptr;
    // freeElsewhere takes ownership. The test waits until the destructor has run and then checks
    // that it ran on a thread other than the test's.
    freeElsewhere(std::make_unique<Probe>(freedOn));
    QTRY_VERIFY(freedOn != nullptr);
    QVERIFY(freedOn != QThread::currentThread());
}

// The tests run without an application object.
QTEST_APPLESS_MAIN(TestItemTable)
#include "test_itemtable.moc"
