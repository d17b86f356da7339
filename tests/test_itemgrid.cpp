#include "core/ItemTable.h"
#include "ui/ItemGrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

Q_DECLARE_METATYPE(Qt::MouseButton)

namespace {

void appendRows(ItemTable &table, int count)
{
    for (int i = 0; i < count; ++i) {
        const int row = table.rowCount();
        table.insertRow(QByteArray::number(i) + ":00", row);
        for (int c = 1; c < ItemTable::ColumnCount; ++c)
            table.setCell(row, c, QByteArray::number(row * 100 + c));
    }
}

// Where a double click lands.
enum class Spot { Cell, ColumnTitle, RowTitle, Corner, BelowTheRows };

} // namespace

Q_DECLARE_METATYPE(Spot)

class TestItemGrid : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void leftReleaseOverAnotherCellRaisesCursorChanged();
    void otherButtonsLeaveTheCursorAlone_data();
    void otherButtonsLeaveTheCursorAlone();
    void leftDoubleClickAnywhereOpens_data();
    void leftDoubleClickAnywhereOpens();
    void rightDoubleClickOpensNothing();
    void tabLeavesTheGridArrowsStayInIt();
    void tabInACellEditorLeavesTheGrid();

private:
    QPoint cellCentre(int tableRow, int column) const
    {
        return m_grid->visualRect(m_grid->model()->index(tableRow - 1, column)).center();
    }
    QWidget *spotWidget(Spot spot, QPoint &at) const;

    std::unique_ptr<ItemTable> m_table;
    std::unique_ptr<QWidget> m_host;
    ItemGrid *m_grid = nullptr;
    QLineEdit *m_next = nullptr;
};

void TestItemGrid::init()
{
    m_table = std::make_unique<ItemTable>();
    m_host = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_host.get());
    m_grid = new ItemGrid(*m_table, m_host.get());
    m_next = new QLineEdit(m_host.get());
    layout->addWidget(m_grid);
    layout->addWidget(m_next);
    m_host->resize(648, 400);
    m_table->writeHeader();
    appendRows(*m_table, 4);
    m_host->show();
    m_host->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
    QTRY_COMPARE(m_grid->model()->rowCount(), 4);
}

void TestItemGrid::cleanup()
{
    m_host.reset();
    m_table.reset();
}

QWidget *TestItemGrid::spotWidget(Spot spot, QPoint &at) const
{
    switch (spot) {
    case Spot::Cell:
        at = cellCentre(3, 2);
        return m_grid->viewport();
    case Spot::ColumnTitle: {
        QHeaderView *header = m_grid->horizontalHeader();
        at = QPoint(header->sectionViewportPosition(2) + 10, header->height() / 2);
        return header->viewport();
    }
    case Spot::RowTitle: {
        QHeaderView *header = m_grid->verticalHeader();
        at = QPoint(header->width() / 2, header->sectionViewportPosition(1) + 10);
        return header->viewport();
    }
    case Spot::Corner: {
        auto *corner = m_grid->findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly);
        at = corner->rect().center();
        return corner;
    }
    case Spot::BelowTheRows:
        at = QPoint(cellCentre(4, 2).x(), m_grid->viewport()->height() - 5);
        return m_grid->viewport();
    }
    return nullptr;
}

void TestItemGrid::leftReleaseOverAnotherCellRaisesCursorChanged()
{
    QSignalSpy changed(m_grid, &ItemGrid::cursorChanged);
    QTest::mousePress(m_grid->viewport(), Qt::LeftButton, {}, cellCentre(2, 3));
    QCOMPARE(changed.count(), 0);
    QTest::mouseRelease(m_grid->viewport(), Qt::LeftButton, {}, cellCentre(2, 3));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_table->cursorRow(), 2);
    QCOMPARE(m_table->cursorColumn(), 3);

    // Released over the cell last reported: nothing new to show.
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cellCentre(2, 3));
    QCOMPARE(changed.count(), 1);
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cellCentre(2, 4));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(m_table->cursorColumn(), 4);

    // Dragged across cells: one report, for the cell under the button when it comes up.
    QTest::mousePress(m_grid->viewport(), Qt::LeftButton, {}, cellCentre(3, 2));
    QTest::mouseMove(m_grid->viewport(), cellCentre(4, 2));
    QTest::mouseMove(m_grid->viewport(), cellCentre(4, 3));
    QCOMPARE(changed.count(), 2);
    QTest::mouseRelease(m_grid->viewport(), Qt::LeftButton, {}, cellCentre(4, 3));
    QCOMPARE(changed.count(), 3);
    QCOMPARE(m_table->cursorRow(), 4);
    QCOMPARE(m_table->cursorColumn(), 3);
}

void TestItemGrid::otherButtonsLeaveTheCursorAlone_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("a right click") << Qt::RightButton;
    QTest::newRow("a middle click") << Qt::MiddleButton;
}

void TestItemGrid::otherButtonsLeaveTheCursorAlone()
{
    QFETCH(Qt::MouseButton, button);
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cellCentre(1, 1));
    QSignalSpy changed(m_grid, &ItemGrid::cursorChanged);
    QTest::mouseClick(m_grid->viewport(), button, {}, cellCentre(3, 2));
    QHeaderView *columns = m_grid->horizontalHeader();
    QTest::mouseClick(columns->viewport(), button, {},
                      QPoint(columns->sectionViewportPosition(4) + 10, columns->height() / 2));
    QHeaderView *rows = m_grid->verticalHeader();
    QTest::mouseClick(rows->viewport(), button, {},
                      QPoint(rows->width() / 2, rows->sectionViewportPosition(2) + 10));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_grid->currentIndex(), m_grid->model()->index(0, 1));
    QCOMPARE(m_table->cursorRow(), 1);
    QCOMPARE(m_table->cursorColumn(), 1);
}

void TestItemGrid::leftDoubleClickAnywhereOpens_data()
{
    QTest::addColumn<Spot>("spot");
    QTest::newRow("a double click on a cell opens the offer") << Spot::Cell;
    QTest::newRow("a double click on a column title opens the offer") << Spot::ColumnTitle;
    QTest::newRow("a double click on a row title opens the offer") << Spot::RowTitle;
    QTest::newRow("a double click on the corner opens the offer") << Spot::Corner;
    QTest::newRow("a double click below the last row opens the offer") << Spot::BelowTheRows;
}

void TestItemGrid::leftDoubleClickAnywhereOpens()
{
    QFETCH(Spot, spot);
    QPoint at;
    QWidget *target = spotWidget(spot, at);
    QSignalSpy opened(m_grid, &ItemGrid::gridDoubleClicked);
    QTest::mouseDClick(target, Qt::LeftButton, {}, at);
    QCOMPARE(opened.count(), 1);
}

void TestItemGrid::rightDoubleClickOpensNothing()
{
    QSignalSpy opened(m_grid, &ItemGrid::gridDoubleClicked);
    QSignalSpy changed(m_grid, &ItemGrid::cursorChanged);
    for (Spot spot : {Spot::Cell, Spot::ColumnTitle, Spot::RowTitle, Spot::Corner}) {
        QPoint at;
        QTest::mouseDClick(spotWidget(spot, at), Qt::RightButton, {}, at);
    }
    QCOMPARE(opened.count(), 0);
    QCOMPARE(changed.count(), 0);
}

void TestItemGrid::tabLeavesTheGridArrowsStayInIt()
{
    m_grid->setFocus();
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cellCentre(2, 2));
    QSignalSpy changed(m_grid, &ItemGrid::cursorChanged);
    QTest::keyClick(m_grid, Qt::Key_Down);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_table->cursorRow(), 3);
    QTest::keyClick(m_grid, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_next);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_grid->currentIndex(), m_grid->model()->index(2, 2));
    QTest::keyClick(m_next, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), m_grid);
    QCOMPARE(m_grid->currentIndex(), m_grid->model()->index(2, 2));
}

void TestItemGrid::tabInACellEditorLeavesTheGrid()
{
    m_grid->setFocus();
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cellCentre(2, 2));
    QSignalSpy changed(m_grid, &ItemGrid::cursorChanged);
    QTest::keyClick(m_grid, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->setText("edited");
    QTest::keyClick(editor, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), m_next);
    QCOMPARE(m_table->getCell(2, 2), std::optional<QByteArray>("edited"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_grid->currentIndex(), m_grid->model()->index(1, 2));
}

QTEST_MAIN(TestItemGrid)
#include "test_itemgrid.moc"
