/*
 * Checks that the hint laid over an empty grid covers its viewport while the model has no rows,
 * hides once the table gains a row below its header, and comes back when the table is cut back to
 * the header row. It also checks that the hint still matches the viewport after a resize.
 */
#include "core/ItemTable.h"
#include "ui/EmptyGridHint.h"
#include "ui/ItemGrid.h"
#include "ui/ItemTableModel.h"

#include <QApplication>
#include <QTest>

// The hint an empty grid shows in its cells.
class TestEmptyGridHint : public QObject
{
    Q_OBJECT

private slots:
    void theHintShowsOnlyWhileTheGridHasNoRows();
};

void TestEmptyGridHint::theHintShowsOnlyWhileTheGridHasNoRows()
{
    ItemTable table;
    table.writeHeader();
    ItemGrid grid(table);
    grid.resize(400, 300);
    auto *hint = new EmptyGridHint(&grid, QStringLiteral("按 刷新（F5）收集秒杀商品"));
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->geometry(), grid.viewport()->rect());
    QCOMPARE(grid.model()->rowCount(), 0);

    table.insertRow("10:00", 1);
    QTRY_VERIFY(!hint->isVisible());
    QCOMPARE(grid.model()->rowCount(), 1);
    QCOMPARE(grid.model()->index(0, 0).data().toString(), QStringLiteral("10:00"));

    // A collection empties the table first: the hint is back until its first row.
    table.resetTable();
    // resetTable followed by setRowCount(1) leaves only the header row, which the model does not
    // show, so the grid is empty again.
    table.setRowCount(1);
    table.writeHeader();
    QTRY_VERIFY(hint->isVisible());
    table.insertRow("10:00", 1);
    QTRY_VERIFY(!hint->isVisible());

    // The resize comes before the hint reappears, so the check below shows that the hint follows
    // the viewport's new size.
    grid.resize(500, 400);
    table.setRowCount(1);
    QTRY_VERIFY(hint->isVisible());
    QCOMPARE(hint->geometry(), grid.viewport()->rect());
}

QTEST_MAIN(TestEmptyGridHint)
#include "test_emptygridhint.moc"
