/*
 * Drives an ItemGrid over an ItemTable with simulated mouse and keyboard input. It checks the
 * signals the grid raises, the cursor it writes back to the table, the header and column sizes a
 * user can drag, and that usual contents are drawn without clipping. init builds a 648x400 host
 * with the grid above a line edit, writes the header and four data rows, and waits for an active
 * window and a four-row model; cleanup drops the host before the table it shows. Table row n is
 * model row n - 1, as cellCentre maps it.
 */
#include "core/Gbk.h"
#include "core/ItemTable.h"
#include "ui/ItemGrid.h"
#include "ui/ItemTableModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

// Registered so a mouse button can be a QTest data column.
Q_DECLARE_METATYPE(Qt::MouseButton)

namespace {

// A drag as the hand makes it: the points stay where they were on the screen even when the
// drag moves the widget.
void drag(QWidget *widget, QPoint from, QPoint to)
{
    // Both ends are fixed in screen coordinates before the press; each later point is mapped back
    // from them, so a drag that resizes a header and moves the widget still ends at the same
    // screen spot.
    const QPoint start = widget->mapToGlobal(from);
    const QPoint end = widget->mapToGlobal(to);
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    // One move halfway and one to the end, so the widget sees movement before the release.
    QTest::mouseMove(widget, widget->mapFromGlobal((start + end) / 2));
    QTest::mouseMove(widget, widget->mapFromGlobal(end));
    QTest::mouseRelease(widget, Qt::LeftButton, {}, widget->mapFromGlobal(end));
}

// The pointer passing over a widget with no button down.
void hover(QWidget *widget, QPoint at)
{
    // Sent straight to the widget with no button held, so it can set the pointer shape as it would
    // when hovered.
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

void appendRows(ItemTable &table, int count)
{
    for (int i = 0; i < count; ++i) {
        const int row = table.rowCount();
        // Times run "0:00", "1:00" and so on; every other cell gets row * 100 + column, so table
        // row 3 has "305" in column 5, which the deletion test reads back as the row.
        table.insertRow(QByteArray::number(i) + ":00", row);
        for (int c = 1; c < ItemTable::ColumnCount; ++c)
            table.setCell(row, c, QByteArray::number(row * 100 + c));
    }
}

// A paint device that keeps the texts drawn on it, each as laid out (an elided text with its
// ellipsis), at the screen's scale.
class TextRecorder : public QPaintDevice
{
public:
    explicit TextRecorder(QSize size) : m_size(size) {}
    // Returns the engine from a const method, which is why m_engine is mutable.
    QPaintEngine *paintEngine() const override { return &m_engine; }
    QStringList texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDevicePixelRatio:
            // Follows the application's scale, truncated to a whole number, so text is laid out as
            // on the screen.
            return int(qApp->devicePixelRatio());
        case PdmDevicePixelRatioScaled:
            return int(qApp->devicePixelRatio() * devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmWidthMM:
            // Millimetres at 96 dots per inch: pixels * 25.4 / 96, kept in integers as pixels *
            // 254 / 960; 960 pixels give 254 mm.
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        default: // the dots per inch
            return 96;
        }
    }

private:
    struct Engine : QPaintEngine
    {
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        // A text of several fonts comes in runs, one after the other on its baseline.
        void drawTextItem(const QPointF &at, const QTextItem &item) override
        {
            // A run joins the last text only when it starts within half a pixel of where the
            // previous run ended on the same baseline; otherwise a new text begins, so two runs
            // drawn end to end become one string.
            if (texts.isEmpty() || qAbs(at.y() - m_end.y()) > 0.5 || qAbs(at.x() - m_end.x()) > 0.5)
                texts.append(QString());
            texts.last() += item.text();
            // Where this run ends, for the next run to be checked against.
            m_end = at + QPointF(item.width(), 0);
        }
        Type type() const override { return User; }
        QStringList texts;

    private:
        QPointF m_end;
    };
    QSize m_size;
    // Mutable because the const paintEngine() hands it out, and it collects texts while painting.
    mutable Engine m_engine;
};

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
    void userResizesTheHeaderRowAndColumnZero();
    void userResizesShownColumnsBesideClosedOnes();
    void userOpensAColumnOfWidthZero_data();
    void userOpensAColumnOfWidthZero();
    void arrowKeysPassOverColumnsOfWidthZero();
    void aLargeDeletionKeepsTheUsersSizes();
    void theUsualContentsShowWhole_data();
    void theUsualContentsShowWhole();

private:
    // Centre of a cell given in table rows, converted to the model row tableRow - 1.
    QPoint cellCentre(int tableRow, int column) const
    {
        return m_grid->visualRect(m_grid->model()->index(tableRow - 1, column)).center();
    }
    QWidget *spotWidget(Spot spot, QPoint &at) const;

    std::unique_ptr<ItemTable> m_table;
    std::unique_ptr<QWidget> m_host;
    ItemGrid *m_grid = nullptr;
    // The widget after the grid in the tab order, used to see where focus goes.
    QLineEdit *m_next = nullptr;
};

void TestItemGrid::init()
{
    m_table = std::make_unique<ItemTable>();
    m_host = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_host.get());
    // The grid is built before the header and rows are written; the rows reach the model later,
    // hence the wait on the row count below.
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
    // The host, and the grid in it, go before the table the grid refers to.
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
        // 10 pixels into column 2's section, halfway down the header.
        at = QPoint(header->sectionViewportPosition(2) + 10, header->height() / 2);
        return header->viewport();
    }
    case Spot::RowTitle: {
        QHeaderView *header = m_grid->verticalHeader();
        at = QPoint(header->width() / 2, header->sectionViewportPosition(1) + 10);
        return header->viewport();
    }
    case Spot::Corner: {
        // The first direct QAbstractButton child of the grid is taken as the corner button.
        auto *corner = m_grid->findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly);
        at = corner->rect().center();
        return corner;
    }
    case Spot::BelowTheRows:
        // 5 pixels above the bottom of the viewport, below the four rows, under column 2.
        at = QPoint(cellCentre(4, 2).x(), m_grid->viewport()->height() - 5);
        return m_grid->viewport();
    }
    return nullptr;
}

void TestItemGrid::leftReleaseOverAnotherCellRaisesCursorChanged()
{
    // The signal comes on release, not on press, and only when the cell differs from the one last
    // reported.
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
    // Moves with the button down report nothing.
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
    // A left click first puts the cursor on table cell (1, 1), which the other buttons must leave
    // in place.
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
    // Model index (0, 1) is table row 1, column 1.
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
    // Arrow keys move the cursor and report it; Tab then hands focus to m_next without a report or
    // a change of current cell, and Backtab returns to the same cell.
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
    // F2 opens a line edit on the current cell, and it takes the focus.
    QTest::keyClick(m_grid, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->setText("edited");
    QTest::keyClick(editor, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), m_next);
    // Tab commits the text to table cell (2, 2) and leaves the grid without a cursor report; the
    // current index stays on model row 1.
    QCOMPARE(m_table->getCell(2, 2), std::optional<QByteArray>("edited"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_grid->currentIndex(), m_grid->model()->index(1, 2));
}

void TestItemGrid::userResizesTheHeaderRowAndColumnZero()
{
    QHeaderView *columns = m_grid->horizontalHeader();
    QHeaderView *rows = m_grid->verticalHeader();
    // The header row starts at ItemTable::RowHeight and the row titles at 45 pixels.
    QCOMPARE(columns->height(), ItemTable::RowHeight);
    QCOMPARE(rows->width(), 45);

    const int x = columns->sectionViewportPosition(1) + 30;
    // Near the top the pointer is an arrow, on the header's last pixel row a vertical split, and
    // back at the top an arrow again.
    for (int y : {2, columns->height() - 1, 2}) {
        hover(columns->viewport(), QPoint(x, y));
        QCOMPARE(columns->viewport()->cursor().shape(), y == 2 ? Qt::ArrowCursor : Qt::SplitVCursor);
    }
    // Pressed on the last pixel row, so the new height is the release y + 1: to height + 15 adds
    // 16, to y 11 gives 12, to y 29 gives 30; each time the viewport starts right under the
    // header.
    drag(columns->viewport(), QPoint(x, columns->height() - 1), QPoint(x, columns->height() + 15));
    QCOMPARE(columns->height(), ItemTable::RowHeight + 16);
    QCOMPARE(m_grid->viewport()->y(), columns->geometry().bottom() + 1);
    drag(columns->viewport(), QPoint(x, columns->height() - 1), QPoint(x, 11));
    QCOMPARE(columns->height(), 12);
    QCOMPARE(m_grid->viewport()->y(), columns->geometry().bottom() + 1);
    drag(columns->viewport(), QPoint(x, columns->height() - 1), QPoint(x, 29));
    QCOMPARE(columns->height(), 30);
    QCOMPARE(m_grid->viewport()->y(), columns->geometry().bottom() + 1);
    const int y = rows->sectionViewportPosition(1) + 5;
    // Dragging the row titles' right edge 30 pixels to the right: 45 to 75.
    drag(rows->viewport(), QPoint(rows->width() - 1, y), QPoint(rows->width() + 29, y));
    QCOMPARE(rows->width(), 75);
    QCOMPARE(m_grid->viewport()->x(), rows->geometry().right() + 1);
    // From x 74 to x -1, past zero width, which hides the row titles.
    drag(rows->viewport(), QPoint(rows->width() - 1, y), QPoint(rows->width() - 76, y));
    QVERIFY(rows->isHidden());
    // Dragged from the left edge of the column header to x 40, the hidden row titles open again 40
    // wide.
    drag(columns->viewport(), QPoint(0, columns->height() / 2), QPoint(40, columns->height() / 2));
    QVERIFY(rows->isVisible());
    QCOMPARE(rows->width(), 40);
    QCOMPARE(m_grid->viewport()->x(), rows->geometry().right() + 1);

    // Emptying the table brings back the standard sizes.
    m_table->resetTable();
    m_table->setRowCount(1);
    QTRY_COMPARE(m_grid->model()->rowCount(), 0);
    QCOMPARE(columns->height(), ItemTable::RowHeight);
    QCOMPARE(rows->width(), ItemTable::DefaultColumnWidth);
}

void TestItemGrid::userResizesShownColumnsBesideClosedOnes()
{
    QHeaderView *columns = m_grid->horizontalHeader();
    const int y = columns->height() / 2;
    const int end = columns->sectionViewportPosition(5) + columns->sectionSize(5);
    // Pressed 2 pixels inside column 5's right edge and released 18 beyond it, 20 pixels wider: 45
    // to 65, while column 6 of width 0 beside it stays closed.
    drag(columns->viewport(), QPoint(end - 2, y), QPoint(end + 18, y));
    QCOMPARE(m_grid->columnWidth(5), 65);
    QCOMPARE(m_grid->columnWidth(6), 0);
    const int nameEnd = columns->sectionViewportPosition(1) + columns->sectionSize(1);
    // Narrowed by 100 pixels, from 360 to 260.
    drag(columns->viewport(), QPoint(nameEnd - 1, y), QPoint(nameEnd - 101, y));
    QCOMPARE(m_grid->columnWidth(1), 260);
}

void TestItemGrid::userOpensAColumnOfWidthZero_data()
{
    QTest::addColumn<int>("closedByProgram");
    QTest::addColumn<int>("opened");
    // -1 closes nothing by program: column 6 is already of width 0, as the previous test shows.
    QTest::newRow("a column of width 0 after the last shown one opens") << -1 << 6;
    QTest::newRow("a column of width 0 between shown ones opens") << 3 << 3;
}

void TestItemGrid::userOpensAColumnOfWidthZero()
{
    QFETCH(int, closedByProgram);
    QFETCH(int, opened);
    if (closedByProgram >= 0) {
        m_table->setColumnWidth(closedByProgram, 0);
        QTRY_COMPARE(m_grid->columnWidth(closedByProgram), 0);
    }
    QHeaderView *columns = m_grid->horizontalHeader();
    const int y = columns->height() / 2;
    // The closed column starts here; pressing 1 pixel right of it and dragging 50 pixels opens it
    // 50 wide, leaving both neighbours as they were.
    const int at = columns->sectionViewportPosition(opened);
    const int left = m_grid->columnWidth(opened - 1);
    const int right = m_grid->columnWidth(opened + 1);
    drag(columns->viewport(), QPoint(at + 1, y), QPoint(at + 51, y));
    QCOMPARE(m_grid->columnWidth(opened), 50);
    QCOMPARE(m_grid->columnWidth(opened - 1), left);
    QCOMPARE(m_grid->columnWidth(opened + 1), right);
}

void TestItemGrid::arrowKeysPassOverColumnsOfWidthZero()
{
    m_table->setColumnWidth(3, 0);
    QTRY_COMPARE(m_grid->columnWidth(3), 0);
    m_grid->setFocus();
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cellCentre(2, 2));
    // With column 3 at width 0, Right from column 2 lands on 4 and Left comes back to 2.
    QTest::keyClick(m_grid, Qt::Key_Right);
    QCOMPARE(m_grid->currentIndex().column(), 4);
    QTest::keyClick(m_grid, Qt::Key_Left);
    QCOMPARE(m_grid->currentIndex().column(), 2);
    // End stops on column 5, since column 6 is of width 0, and Right from there stays on model row
    // 1 instead of moving to another row.
    QTest::keyClick(m_grid, Qt::Key_End);
    QCOMPARE(m_grid->currentIndex().column(), 5);
    QTest::keyClick(m_grid, Qt::Key_Right);
    QCOMPARE(m_grid->currentIndex(), m_grid->model()->index(1, 5));
    QCOMPARE(m_table->cursorColumn(), 5);
}

// Deleting rows spread over a large table rebuilds the view; the rows that are left and the
// columns keep the sizes the user gave them.
void TestItemGrid::aLargeDeletionKeepsTheUsersSizes()
{
    appendRows(*m_table, 3000); // table rows 5 to 3004; column 5 holds row * 100 + 5
    QTRY_COMPARE(m_grid->model()->rowCount(), 3004);
    m_grid->setColumnWidth(2, 123);
    m_grid->setRowHeight(1, 40);  // table row 2, kept
    m_grid->setRowHeight(2, 35);  // table row 3, deleted
    m_grid->setRowHeight(99, 31); // table row 100, kept
    // Every odd table row goes: thousands of runs.
    m_table->deleteRowsWhere(5, [](const QByteArray &stock) { return stock.toInt() / 100 % 2 == 1; });
    QTRY_COMPARE(m_grid->model()->rowCount(), 1502);
    QCOMPARE(m_grid->columnWidth(2), 123);
    // Kept rows are even, so model row k is table row 2k + 2: model row 49 is table row 100.
    const QList<int> heights{m_grid->rowHeight(0), m_grid->rowHeight(1), m_grid->rowHeight(2),
                             m_grid->rowHeight(49)}; // table rows 2, 4, 6 and 100
    // The 35-pixel height went with table row 3; rows 4 and 6 keep the standard height.
    QCOMPARE(heights, (QList<int>{40, ItemTable::RowHeight, ItemTable::RowHeight, 31}));
}

void TestItemGrid::theUsualContentsShowWhole_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    // Column 0 puts the text in the row titles and -1 checks the mobile column's own title, with
    // no cell set.
    QTest::newRow("a start time in the 45-pixel row titles") << 0 << QStringLiteral("13:30");
    QTest::newRow("a price in the 55-pixel price column") << 2 << QStringLiteral("￥159.00");
    QTest::newRow("a channel in the 50-pixel channel column") << 3 << QStringLiteral("聚划算");
    QTest::newRow("the mobile mark in the 70-pixel mobile column") << 4 << QStringLiteral("是");
    QTest::newRow("a stock count in the 45-pixel stock column") << 5 << QStringLiteral("99999");
    QTest::newRow("the mobile column's title in its 70 pixels") << -1 << QStringLiteral("手机秒杀");
}

// At the screen's scale, whatever it is: ctest runs this at scales 1 and 2. The titles are read
// from what the headers draw; a cell shows its text whole when it looks the same as in a column
// wide enough for any text.
void TestItemGrid::theUsualContentsShowWhole()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    if (column >= 0) {
        // Table row 2, shown as model row 1, in GBK.
        m_table->setCell(2, column, unicodeToGbk(text));
        // Waits until the model has taken in the change before drawing.
        QTRY_VERIFY(!m_grid->itemModel()->hasPendingChanges());
    }
    // Titles are checked by rendering the grid: the whole text must appear as one drawn string, so
    // an elided title fails.
    if (column <= 0) {
        TextRecorder recorder(m_grid->size());
        m_grid->render(&recorder);
        QVERIFY2(recorder.texts().contains(text), qPrintable(recorder.texts().join(QLatin1Char('|'))));
        return;
    }
    const QModelIndex cell = m_grid->model()->index(1, column);
    // The same area is grabbed before and after widening, since widening keeps the column's left
    // edge where it is.
    const QRect area = m_grid->visualRect(cell).adjusted(0, 0, -1, -1); // less the grid lines
    const QImage atItsWidth = m_grid->viewport()->grab(area).toImage();
    // At 400 pixels nothing is clipped, so equal images mean the text was shown whole at the
    // column's usual width.
    m_grid->setColumnWidth(column, 400);
    const QImage wide = m_grid->viewport()->grab(area).toImage();
    QVERIFY(!atItsWidth.isNull());
    QVERIFY(atItsWidth == wide);
}

QTEST_MAIN(TestItemGrid)
#include "test_itemgrid.moc"
