// The grid's model replaying the table's change log: the view must show exactly the table's
// rows in order, find a row again by identity, take in deletions in few steps, and show a long
// cell's text cut without losing it.
#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "ui/ItemTableModel.h"

#include <QSignalSpy>
#include <QTest>

namespace {

void appendRows(ItemTable &table, int count)
{
    for (int i = 0; i < count; ++i) {
        const int row = table.rowCount();
        table.insertRow(QByteArray::number(row), row);
        table.setCell(row, 1, "name" + QByteArray::number(row));
        table.setCell(row, 5, QByteArray::number(row % 7));
    }
}

QString shown(const QByteArray &gbk)
{
    return gbkToUnicode(gbk);
}

// True when the model shows exactly the table's data rows, in order.
bool mirrors(const ItemTableModel &model, const ItemTable &table)
{
    const auto rows = table.snapshot();
    if (model.rowCount() != int(rows.size()) - 1)
        return false;
    for (int r = 1; r < int(rows.size()); ++r) {
        if (model.headerData(r - 1, Qt::Vertical).toString() != shown(rows[r][0]))
            return false;
        for (int c = 1; c < ItemTable::ColumnCount; ++c) {
            if (model.index(r - 1, c).data(Qt::EditRole).toString() != shown(rows[r][c]))
                return false;
        }
    }
    return true;
}

} // namespace

class TestItemTableModel : public QObject
{
    Q_OBJECT

private slots:
    void replayKeepsOrderAndIdentity();
    void rowsWrittenDuringALongReplayFollowInOrder();
    void neighbouringDeletionsLeaveInOneRun_data();
    void neighbouringDeletionsLeaveInOneRun();
    void deletionOfSpreadRowsReachesTheViewInOneStep();
    void deletionOfMostRowsLeavesTheRestInOrder();
    void longCellIsShownCutAndKeptWhole();
    void bytesThatAreNoCharacterShowAsReplacementsAndStay_data();
    void bytesThatAreNoCharacterShowAsReplacementsAndStay();
    void anEmptiedTableShowsOnlyWhatIsWrittenAfter();
};

void TestItemTableModel::replayKeepsOrderAndIdentity()
{
    ItemTable table;
    table.writeHeader();
    ItemTableModel model(table);
    appendRows(table, 300);
    table.insertRow("inserted", 10);
    table.deleteRow(3);
    table.deleteRow(200);
    table.setCell(50, 2, "changed");
    QTRY_VERIFY(!model.hasPendingChanges());
    QVERIFY(mirrors(model, table));

    // The grid edits model row 49 (table row 50) while the table has moved it down a row.
    const QModelIndex cell = model.index(49, 3);
    table.insertRow("before", 1);
    QVERIFY(model.setData(cell, QStringLiteral("edited")));
    QCOMPARE(table.getCell(51, 3), std::optional<QByteArray>("edited"));
    QCOMPARE(table.getCell(51, 2), std::optional<QByteArray>("changed"));
    model.userMoveCursor(model.index(49, 4));
    QCOMPARE(table.cursorRow(), 51);
    QTRY_VERIFY(!model.hasPendingChanges());
    QVERIFY(mirrors(model, table));
}

// A log too long for one slice, with more rows written while it is replayed: those are taken
// once the first log is applied, and the view ends as the table.
void TestItemTableModel::rowsWrittenDuringALongReplayFollowInOrder()
{
    ItemTable table;
    table.writeHeader();
    ItemTableModel model(table);
    int replays = 0;
    connect(&model, &QAbstractItemModel::rowsInserted, &model, [&] {
        if (++replays == 1)
            appendRows(table, 5);
    });
    appendRows(table, 30000);
    QTRY_VERIFY(!model.hasPendingChanges());
    QCOMPARE(model.rowCount(), 30005);
    QVERIFY(mirrors(model, table));
}

void TestItemTableModel::neighbouringDeletionsLeaveInOneRun_data()
{
    QTest::addColumn<bool>("bottomUp");
    QTest::addColumn<bool>("withCursor");
    QTest::newRow("rows deleted from the bottom of the run up") << true << false;
    QTest::newRow("rows deleted from the top of the run down") << false << false;
    QTest::newRow("rows deleted bottom up under a cursor") << true << true;
}

void TestItemTableModel::neighbouringDeletionsLeaveInOneRun()
{
    QFETCH(bool, bottomUp);
    QFETCH(bool, withCursor);
    ItemTable table;
    table.writeHeader();
    appendRows(table, 100);
    ItemTableModel model(table);
    if (withCursor)
        model.userMoveCursor(model.index(79, 2));
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy cursor(&model, &ItemTableModel::programCursorMoved);
    for (int i = 0; i < 40; ++i)
        table.deleteRow(bottomUp ? 60 - i : 21);
    QTRY_VERIFY(!model.hasPendingChanges());
    QVERIFY(mirrors(model, table));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 20);
    QCOMPARE(removed.at(0).at(2).toInt(), 59);
    if (withCursor) {
        QCOMPARE(cursor.count(), 1);
        QCOMPARE(cursor.at(0).at(0).toInt(), table.cursorRow());
    }
}

void TestItemTableModel::deletionOfSpreadRowsReachesTheViewInOneStep()
{
    ItemTable table;
    table.writeHeader();
    appendRows(table, 7000);
    ItemTableModel model(table);
    model.userMoveCursor(model.index(6999, 3)); // the last row
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy cursor(&model, &ItemTableModel::programCursorMoved);
    const int gone = table.deleteRowsWhere(5, [](const QByteArray &stock) { return stock == "0"; });
    QCOMPARE(gone, 1000);
    QCOMPARE(table.rowCount(), 6001);
    QTRY_VERIFY(!model.hasPendingChanges());
    QVERIFY(mirrors(model, table));
    QCOMPARE(removed.count() + reset.count(), 1);
    // Table row 7000 reads 0 and went; the cursor follows as if the rows went one by one.
    QCOMPARE(table.cursorRow(), 6000);
    QCOMPARE(cursor.count(), 1);
    QCOMPARE(cursor.at(0).at(0).toInt(), 6000);
    QCOMPARE(cursor.at(0).at(1).toInt(), 3);
}

// Most rows going takes another path: the rows left move to a new list.
void TestItemTableModel::deletionOfMostRowsLeavesTheRestInOrder()
{
    ItemTable table;
    table.writeHeader();
    appendRows(table, 7000);
    ItemTableModel model(table);
    model.userMoveCursor(model.index(6999, 3)); // table row 7000 reads 0 and stays
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy cursor(&model, &ItemTableModel::programCursorMoved);
    const int gone = table.deleteRowsWhere(5, [](const QByteArray &stock) { return stock != "0"; });
    QCOMPARE(gone, 6000);
    QTRY_VERIFY(!model.hasPendingChanges());
    QVERIFY(mirrors(model, table));
    QCOMPARE(reset.count(), 1);
    QVERIFY(!cursor.isEmpty());
    QCOMPARE(cursor.last().at(0).toInt(), table.cursorRow());
    QCOMPARE(cursor.last().at(1).toInt(), table.cursorColumn());
    // The rows that went are freed later, on another thread; new rows still arrive in order.
    appendRows(table, 3);
    QTRY_VERIFY(!model.hasPendingChanges());
    QVERIFY(mirrors(model, table));
}

void TestItemTableModel::longCellIsShownCutAndKeptWhole()
{
    ItemTable table;
    table.writeHeader();
    appendRows(table, 1);
    ItemTableModel model(table);
    // Odd length: a cut at the bound would split a two-byte character.
    const QByteArray longName = "x" + GBK("长").repeated(1 << 20);
    table.setCell(1, 1, longName);
    table.setCell(1, 0, longName);
    QTRY_VERIFY(!model.hasPendingChanges());

    const QString display = model.index(0, 1).data().toString();
    QVERIFY(display.size() <= ItemTableModel::ShownBytes + 1);
    QVERIFY(display.endsWith(QChar(0x2026)));
    QCOMPARE(display.chopped(1), shown(longName).left(display.size() - 1));
    QVERIFY(model.headerData(0, Qt::Vertical).toString().size() <= ItemTableModel::ShownBytes + 1);
    QCOMPARE(model.index(0, 1).data(Qt::EditRole).toString(), shown(longName));
    QCOMPARE(table.getCell(1, 1), std::optional<QByteArray>(longName));
}

void TestItemTableModel::bytesThatAreNoCharacterShowAsReplacementsAndStay_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("display");

    const QString r(QChar::ReplacementCharacter);
    QTest::newRow("a name cut after a lead byte") << GBK("商品名称") + "\xB5"
                                                  << "商品名称" + r;
    QTest::newRow("unassigned bytes") << QByteArray("abc\x80\xFF") << "abc" + r + r;
    QTest::newRow("a lead byte before a character") << GBK("前") + "\xA1" + GBK("后") << "前『" + r;
    QTest::newRow("a lone lead byte") << QByteArray("\x81") << r;
}

// The grid shows each byte that is no character as U+FFFD and the rest of the name; an edit that
// changes nothing keeps the bytes, and one that changes the name keeps the replacements.
void TestItemTableModel::bytesThatAreNoCharacterShowAsReplacementsAndStay()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, display);

    ItemTable table;
    table.writeHeader();
    appendRows(table, 1);
    ItemTableModel model(table);
    table.setCell(1, 1, name);
    QTRY_VERIFY(!model.hasPendingChanges());
    const QModelIndex cell = model.index(0, 1);
    QCOMPARE(cell.data().toString(), display);
    QCOMPARE(cell.data(Qt::EditRole).toString(), display);

    QVERIFY(model.setData(cell, display));
    QCOMPARE(table.getCell(1, 1), std::optional<QByteArray>(name));
    QVERIFY(model.setData(cell, display + "!"));
    QCOMPARE(cell.data().toString(), display + "!");
}

// Emptying keeps the rows and their identities; a cell written after it shows alone in its row,
// whether the table or the grid wrote it, and the rows cut off then leave the view.
void TestItemTableModel::anEmptiedTableShowsOnlyWhatIsWrittenAfter()
{
    ItemTable table;
    table.writeHeader();
    appendRows(table, 5);
    ItemTableModel model(table);
    QSignalSpy emptied(&model, &ItemTableModel::tableReset);
    table.resetTable();
    table.setCell(2, 5, "7");
    table.insertRow("inserted", 3);
    QTRY_VERIFY(!model.hasPendingChanges());
    QCOMPARE(emptied.count(), 1);
    QVERIFY(mirrors(model, table));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QString());
    QCOMPARE(model.rowId(4), table.rowId(5));

    QVERIFY(model.setData(model.index(3, 2), QStringLiteral("edited")));
    QCOMPARE(table.getCell(4, 2), std::optional<QByteArray>("edited"));
    QTRY_VERIFY(!model.hasPendingChanges());
    QVERIFY(mirrors(model, table));

    table.setRowCount(2);
    appendRows(table, 2);
    QTRY_VERIFY(!model.hasPendingChanges());
    QCOMPARE(model.rowCount(), 3);
    QVERIFY(mirrors(model, table));
}

QTEST_MAIN(TestItemTableModel)
#include "test_itemtablemodel.moc"
