// The find bar on the offscreen platform: Ctrl+F and / open it, typing moves the cursor, Enter,
// F3 and their Shift forms go on, Esc closes it before it closes the window.
#include "MainWindowFixtures.h"
#include "ui/FindBar.h"
#include "ui/ItemGrid.h"
#include "ui/ItemTableModel.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>

namespace {

const char *const Names[] = {"蓝牙耳机 AirPods", "ＡＢ１ 全面屏手机", "有线耳机", "ab1 数据线", "机械键盘?"};

// Rows named so, each with an item address of its own.
void appendRows(ItemTable &table, const QList<QByteArray> &names)
{
    for (const QByteArray &name : names) {
        const int row = table.rowCount();
        table.insertRow("10:00", row);
        table.setCell(row, 1, name);
        table.setCell(row, 7, "https://item.example/" + QByteArray::number(row) + ".htm");
    }
}

// Typed one character at a time, as an input method hands them over.
void type(QWidget *widget, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

class TestFindBar : public QObject, MainWindowFixture
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }
    void typingMovesTheCursorToTheFirstMatchAtOrAfterIt_data();
    void typingMovesTheCursorToTheFirstMatchAtOrAfterIt();
    void enterAndF3GoOnAndBackRoundTheTable();
    void escClosesTheBarBeforeTheWindow();
    void slashOpensTheBarOverTheGridWithoutMovingAControl();
    void theCountFollowsTheTable();
    void aLongerTextNarrowsTheMatchesAndAChangedNameIsFound();
    void keysPressedBeforeTheNamesAreReadAreAllDoneOnceTheyAre();
    void aResetWhileTheNamesAreReadGivesResultsOverTheNewRows();
    void theBarClosedWhileReadingOpensAgainOnTheTableAsItIs();
    void theWindowClosedWhileReadingGoesCleanly();

private:
    ItemGrid *openWithNames()
    {
        MainWindow &window = openWindow();
        ItemTable &table = window.itemTable();
        table.writeHeader();
        QList<QByteArray> names;
        for (const char *name : Names)
            names.append(utf8ToGbk(name));
        appendRows(table, names);
        ItemGrid *grid = window.grid();
        grid->setFocus();
        return QTest::qWaitFor([grid] { return !grid->itemModel()->hasPendingChanges(); }) ? grid : nullptr;
    }
    FindBar *bar() const { return m_window->findBar(); }
    QLineEdit *edit() const { return bar()->findChild<QLineEdit *>("查找编辑框"); }
    QString countText() const { return bar()->findChild<QLabel *>("查找结果")->text(); }
    // Where the cursor is, as the grid, the table and the detail panel each show it.
    void verifyCursorRow(int modelRow)
    {
        QCOMPARE(m_window->grid()->currentIndex().row(), modelRow);
        QCOMPARE(m_window->itemTable().cursorRow(), modelRow + 1);
        QCOMPARE(control<QLineEdit>("编辑框秒杀地址")->text(),
                 QStringLiteral("https://item.example/%1.htm").arg(modelRow + 1));
    }
};

void TestFindBar::typingMovesTheCursorToTheFirstMatchAtOrAfterIt_data()
{
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("found");
    QTest::addColumn<QString>("count");

    QTest::newRow("the cursor row itself is found first") << 2 << "耳机" << 2 << "第 2/2 行";
    QTest::newRow("a match below the cursor is found") << 1 << "耳机" << 2 << "第 2/2 行";
    QTest::newRow("the search wraps round to the top") << 3 << "耳机" << 0 << "第 1/2 行";
    QTest::newRow("Latin letters match in either case") << 4 << "airpods" << 0 << "第 1/1 行";
    QTest::newRow("half-width text finds full-width letters and digits") << 0 << "ab1" << 1 << "第 1/2 行";
    QTest::newRow("full-width text finds half-width letters and digits") << 2 << "ＡＢ１" << 3 << "第 2/2 行";
    QTest::newRow("a text no name holds leaves the cursor where it is") << 2 << "鼠标" << 2 << "无匹配";
    QTest::newRow("a character GBK lacks is held by no name") << 2 << "한" << 2 << "无匹配";
}

void TestFindBar::typingMovesTheCursorToTheFirstMatchAtOrAfterIt()
{
    QFETCH(int, cursor);
    QFETCH(QString, typed);
    QFETCH(int, found);
    QFETCH(QString, count);
    ItemGrid *grid = openWithNames();
    QVERIFY(grid);
    grid->setCurrentIndex(grid->model()->index(cursor, 2));
    // The cursor cell left unselected: a match found on it is selected all the same.
    grid->selectionModel()->clearSelection();

    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(bar()->isVisible());
    QVERIFY(edit()->hasFocus());
    type(edit(), typed);
    QTRY_COMPARE(countText(), count);
    verifyCursorRow(found);
    QCOMPARE(grid->currentIndex().column(), 2);
    QCOMPARE(grid->selectionModel()->isSelected(grid->currentIndex()), count != QStringLiteral("无匹配"));
}

void TestFindBar::enterAndF3GoOnAndBackRoundTheTable()
{
    ItemGrid *grid = openWithNames();
    QVERIFY(grid);
    grid->setCurrentIndex(grid->model()->index(0, 1));
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    type(edit(), QStringLiteral("耳机"));
    QTRY_COMPARE(countText(), QStringLiteral("第 1/2 行"));
    verifyCursorRow(0);

    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int row;
    } steps[] = {{Qt::Key_Return, Qt::NoModifier, 2},   {Qt::Key_Return, Qt::NoModifier, 0},
                 {Qt::Key_Enter, Qt::ShiftModifier, 2}, {Qt::Key_F3, Qt::NoModifier, 0},
                 {Qt::Key_F3, Qt::ShiftModifier, 2},    {Qt::Key_F3, Qt::ShiftModifier, 0}};
    for (const auto &step : steps) {
        QTest::keyClick(edit(), step.key, step.modifiers);
        verifyCursorRow(step.row);
    }
    // F3 goes on from the grid too, with the bar closed.
    QTest::keyClick(edit(), Qt::Key_Escape);
    QVERIFY(!bar()->isVisible());
    QTest::keyClick(grid, Qt::Key_F3);
    QVERIFY(bar()->isVisible());
    QTRY_COMPARE(countText(), QStringLiteral("第 2/2 行"));
    verifyCursorRow(2);
}

void TestFindBar::escClosesTheBarBeforeTheWindow()
{
    ItemGrid *grid = openWithNames();
    QVERIFY(grid);
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(edit(), Qt::Key_Escape);
    QVERIFY(!bar()->isVisible());
    QVERIFY(m_window->isVisible());
    QTRY_VERIFY(grid->hasFocus());

    // With the focus back on the grid and the bar still open, Esc closes the bar all the same.
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Escape);
    QVERIFY(!bar()->isVisible());
    QVERIFY(m_window->isVisible());

    QTest::keyClick(grid, Qt::Key_Escape);
    QTRY_VERIFY(!m_window->isVisible());
}

void TestFindBar::slashOpensTheBarOverTheGridWithoutMovingAControl()
{
    ItemGrid *grid = openWithNames();
    QVERIFY(grid);
    // The window's own controls, by the names other parts find them by.
    const auto controls = [this] {
        QHash<QString, QRect> places;
        for (const QWidget *widget : m_window->findChildren<QWidget *>()) {
            const QString name = widget->objectName();
            if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")) && !widget->isWindow() &&
                widget != bar() && !bar()->isAncestorOf(widget))
                places.insert(name, widget->geometry());
        }
        return places;
    };
    const QHash<QString, QRect> places = controls();
    QVERIFY(places.contains(QStringLiteral("按钮刷新")));
    QTest::keyClick(grid, Qt::Key_Slash);
    QVERIFY(bar()->isVisible());
    QVERIFY(edit()->hasFocus());
    QCOMPARE(edit()->text(), QString());

    const QRect cells = grid->viewport()->geometry();
    QCOMPARE(bar()->geometry().bottom(), cells.bottom());
    QCOMPARE(bar()->width(), cells.width());
    QVERIFY(bar()->height() < cells.height() / 4);
    QCOMPARE(controls(), places);
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(edit());
    QCOMPARE(spoken->text(QAccessible::Name), QStringLiteral("查找商品名称"));

    // Inside a cell being edited, "/" is typed.
    QTest::keyClick(edit(), Qt::Key_Escape);
    grid->setCurrentIndex(grid->model()->index(0, 1));
    QTest::keyClick(grid, Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor != grid && grid->isAncestorOf(editor));
    QTest::keyClick(editor, Qt::Key_Slash);
    QVERIFY(!bar()->isVisible());
}

void TestFindBar::theCountFollowsTheTable()
{
    ItemGrid *grid = openWithNames();
    QVERIFY(grid);
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    type(edit(), QStringLiteral("耳机"));
    QTRY_COMPARE(countText(), QStringLiteral("第 1/2 行"));
    verifyCursorRow(0);
    ItemTable &table = m_window->itemTable();
    table.insertRow("11:00", table.rowCount());
    table.setCell(table.rowCount() - 1, 1, utf8ToGbk("头戴式耳机"));
    QTRY_COMPARE(countText(), QStringLiteral("第 1/3 行"));
    table.deleteRow(table.rowCount() - 1);
    QTRY_COMPARE(countText(), QStringLiteral("第 1/2 行"));
    // A cursor row that no longer matches has no place among the matches.
    table.setCell(1, 1, utf8ToGbk("键盘"));
    QTRY_COMPARE(countText(), QStringLiteral("匹配 1 行"));
}

// A text typed on is sought among the rows the shorter one matched; a text cut back, or a name
// changed under the bar, is sought among all rows again.
void TestFindBar::aLongerTextNarrowsTheMatchesAndAChangedNameIsFound()
{
    ItemGrid *grid = openWithNames();
    QVERIFY(grid);
    grid->setCurrentIndex(grid->model()->index(0, 1));
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    type(edit(), QStringLiteral("机"));
    QTRY_COMPARE(countText(), QStringLiteral("第 1/4 行"));
    type(edit(), QStringLiteral("械"));
    QCOMPARE(countText(), QStringLiteral("第 1/1 行"));
    verifyCursorRow(4);
    QTest::keyClick(edit(), Qt::Key_Backspace);
    QCOMPARE(countText(), QStringLiteral("第 4/4 行"));

    ItemTable &table = m_window->itemTable();
    table.setCell(4, 1, utf8ToGbk("机器人 数据线"));
    QVERIFY(QTest::qWaitFor([grid] { return !grid->itemModel()->hasPendingChanges(); }));
    type(edit(), QStringLiteral("器"));
    QTRY_COMPARE(countText(), QStringLiteral("第 1/1 行"));
    verifyCursorRow(3);
    QTest::keyClick(edit(), Qt::Key_Return);
    verifyCursorRow(3);
}

// The names are read as the bar opens and handed over by the event loop: keys pressed before
// then show no count, and none is lost.
void TestFindBar::keysPressedBeforeTheNamesAreReadAreAllDoneOnceTheyAre()
{
    ItemGrid *grid = openWithNames();
    QVERIFY(grid);
    grid->setCurrentIndex(grid->model()->index(0, 1));
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    type(edit(), QStringLiteral("耳机"));
    QTest::keyClick(edit(), Qt::Key_Return);
    QCOMPARE(countText(), QString());
    QTRY_COMPARE(countText(), QStringLiteral("第 2/2 行"));
    verifyCursorRow(2);
}

// The rows the cursor visits are those of the new table only.
void TestFindBar::aResetWhileTheNamesAreReadGivesResultsOverTheNewRows()
{
    ItemGrid *grid = openWithNames();
    QVERIFY(grid);
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    type(edit(), QStringLiteral("耳机"));
    ItemTable &table = m_window->itemTable();
    table.resetTable();
    table.setRowCount(1);
    table.writeHeader();
    appendRows(table, {utf8ToGbk("机械键盘"), utf8ToGbk("头戴式耳机")});
    QList<int> visited;
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [&visited](const QModelIndex &current) { visited.append(current.row()); });
    grid->itemModel()->drain();
    QCOMPARE(grid->model()->rowCount(), 2);
    QTRY_COMPARE(countText(), QStringLiteral("第 1/1 行"));
    verifyCursorRow(1);
    QVERIFY2(!visited.contains(0), "a match among the old rows was shown");
}

void TestFindBar::theBarClosedWhileReadingOpensAgainOnTheTableAsItIs()
{
    ItemGrid *grid = openWithNames();
    QVERIFY(grid);
    grid->setCurrentIndex(grid->model()->index(0, 1));
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    type(edit(), QStringLiteral("耳机"));
    QTest::keyClick(edit(), Qt::Key_Escape);
    QVERIFY(!bar()->isVisible());
    m_window->itemTable().setCell(2, 1, utf8ToGbk("无线耳机"));
    QVERIFY(QTest::qWaitFor([grid] { return !grid->itemModel()->hasPendingChanges(); }));
    QTest::keyClick(grid, Qt::Key_F3);
    QTRY_COMPARE(countText(), QStringLiteral("第 2/3 行"));
    verifyCursorRow(1);
}

// Enough rows that the window goes while their names are still being folded.
void TestFindBar::theWindowClosedWhileReadingGoesCleanly()
{
    ItemGrid *grid = openWithNames();
    QVERIFY(grid);
    QList<QByteArray> names;
    for (int i = 0; i < 50000; ++i)
        names.append(utf8ToGbk("蓝牙耳机 ") + QByteArray::number(i));
    appendRows(m_window->itemTable(), names);
    QVERIFY(QTest::qWaitFor([grid] { return !grid->itemModel()->hasPendingChanges(); }, 20000));
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    type(edit(), QStringLiteral("耳机"));
    m_window.reset();
    QCoreApplication::processEvents();
}

QTEST_MAIN(TestFindBar)
#include "test_findbar.moc"
