// The main window on the offscreen platform as the user meets it: where its controls stand, the
// states it opens with, what clicks, keys and cell edits do, the tab order and a dark desktop theme.
#include "MainWindowFixtures.h"
#include "core/WindowPort.h"
#include "ui/ItemGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

namespace {

// Typing as an input method delivers it: one key event carrying the whole text.
void typeText(QWidget *widget, const QString &typed)
{
    // Key code 0 with text, as an input method commits a composed string, so multi-character
    // Chinese text arrives in one event.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
    QApplication::sendEvent(widget, &press);
}

} // namespace

// The fixture supplies setUp, tearDown, openWindow, control, text and appendRows; init and cleanup
// run it around each test function.
class TestMainWindow : public QObject, private MainWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controlsStandWhereTheyBelong_data();
    void controlsStandWhereTheyBelong();
    void windowOpensWithItsStartingStates();
    void windowOpensCentredWithItsOuterSize();
    void clockShowsTheTimeAfterHalfASecond();
    void radioButtonsFormOneGroup();
    void comboIndexesFollowTheUser();
    void escapeClosesTheWindow_data();
    void escapeClosesTheWindow();
    void escapeEndsACellEditInstead();
    void headerClickPutsTheCursorOnTheFirstDataCell();
    void userEditIsWrittenToTheTable();
    void tabVisitsEveryControlInTurn();
    void valuesStayReadableUnderADarkTheme_data();
    void valuesStayReadableUnderADarkTheme();
};

void TestMainWindow::init()
{
    setUp();
}

void TestMainWindow::cleanup()
{
    tearDown();
}

void TestMainWindow::controlsStandWhereTheyBelong_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("caption");

    // sentence names the data row. An empty parent means the window's central widget. caption
    // holds GBK bytes that text() turns into the expected QString; it is empty for controls with
    // no caption.
    struct Row
    {
        const char *sentence, *name, *kind, *parent;
        QRect place;
        QByteArray caption;
    };
    const Row rows[] = {
        {"the grid fills the left", "高级表格1", "ItemGrid", "", {12, 9, 648, 527}, {}},
        {"the source filter radio", "单选框来源过滤", "QRadioButton", "", {17, 541, 80, 24}, GBK("来源过滤")},
        {"the source combo", "组合框来源", "QComboBox", "", {88, 543, 100, 20}, GBK("全部")},
        {"the price filter radio", "单选框价格过滤", "QRadioButton", "", {204, 541, 80, 24}, GBK("价格过滤")},
        {"the price combo", "组合框价格", "QComboBox", "", {277, 543, 100, 20}, GBK("全部")},
        {"the zero-stock button",
         "按钮过滤",
         "QPushButton",
         "",
         {476, 543, 112, 20},
         GBK("过滤库存为0的数据")},
        {"the stock button", "按钮刷新库存", "QPushButton", "", {594, 543, 62, 20}, GBK("刷新库存")},
        {"the progress bar", "进度条1", "QProgressBar", "", {672, 548, 192, 16}, {}},
        {"the right-hand panel", "分组框1", "QGroupBox", "", {666, 2, 212, 542}, {}},
        {"the picture box", "图片框1", "QLabel", "分组框1", {12, 13, 191, 161}, {}},
        {"the QR-code box", "图片框二维码", "QLabel", "分组框1", {41, 178, 140, 140}, {}},
        {"the price label", "标签1", "QLabel", "分组框1", {5, 322, 80, 24}, GBK("秒 杀 价：")},
        {"the price edit", "编辑框秒杀价", "QLineEdit", "分组框1", {69, 324, 132, 20}, {}},
        {"the regular price label", "标签4", "QLabel", "分组框1", {5, 346, 80, 24}, GBK("原    价：")},
        {"the regular price edit", "编辑框原价", "QLineEdit", "分组框1", {69, 348, 132, 20}, {}},
        {"the stock label", "标签2", "QLabel", "分组框1", {5, 369, 80, 24}, GBK("总 库 存：")},
        {"the stock edit", "编辑框总库存", "QLineEdit", "分组框1", {69, 371, 132, 20}, {}},
        {"the start time label", "标签3", "QLabel", "分组框1", {5, 394, 80, 24}, GBK("秒杀时间：")},
        {"the start time edit", "编辑框秒杀时间", "QLineEdit", "分组框1", {69, 396, 132, 20}, {}},
        {"the address label", "标签5", "QLabel", "分组框1", {6, 418, 80, 24}, GBK("秒杀地址：")},
        {"the address edit", "编辑框秒杀地址", "QLineEdit", "分组框1", {70, 419, 132, 20}, {}},
        {"the refresh button", "按钮刷新", "QPushButton", "分组框1", {11, 442, 80, 22}, GBK("刷新")},
        {"the view button", "按钮查看物品", "QPushButton", "分组框1", {99, 442, 80, 22}, GBK("查看物品")},
        {"the link button", "按钮Link", "QPushButton", "分组框1", {187, 442, 16, 48}, GBK("&A")},
        {"the text export button", "按钮导出", "QPushButton", "分组框1", {11, 468, 80, 22}, GBK("导出txt")},
        {"the HTML export button",
         "按钮导出HTML",
         "QPushButton",
         "分组框1",
         {100, 468, 80, 22},
         GBK("导出HTML")},
        {"the reminder check box", "提醒选择框", "QCheckBox", "分组框1", {73, 491, 80, 24}, GBK("到点提醒")},
        {"the count label", "标签秒杀统计", "QLabel", "分组框1", {10, 515, 192, 16}, {}},
    };
    // Each row becomes one run of controlsStandWhereTheyBelong with the name, class, parent name,
    // geometry and caption to check.
    for (const Row &row : rows)
        QTest::newRow(row.sentence) << QString::fromUtf8(row.name) << row.kind
                                    << QString::fromUtf8(row.parent) << row.place << text(row.caption);
}

void TestMainWindow::controlsStandWhereTheyBelong()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, parent);
    QFETCH(QRect, place);
    QFETCH(QString, caption);
    openWindow();
    auto *widget = m_window->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->metaObject()->className(), kind);
    // Top-level controls sit on the central widget, which has no object name, so their expected
    // parent is the empty string; the next check pins it by pointer.
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    if (parent.isEmpty())
        QCOMPARE(widget->parentWidget(), m_window->centralWidget());
    // geometry is relative to the parent, so controls inside 分组框1 are placed within the panel, not
    // the window.
    QCOMPARE(widget->geometry(), place);
    // Combo boxes are checked by their current item. The progress bar's text is its percentage and
    // is skipped. Widgets with no text property, such as the group box, get no caption check.
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        QCOMPARE(combo->currentText(), caption);
    else if (!qobject_cast<QProgressBar *>(widget) && widget->property("text").isValid())
        QCOMPARE(widget->property("text").toString(), caption);
}

void TestMainWindow::windowOpensWithItsStartingStates()
{
    MainWindow &window = openWindow();
    QCOMPARE(window.windowTitle(), QString("Tessarine Powered By Velmo!"));
    QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QVERIFY(MainWindow::programIcon().availableSizes().contains(QSize(128, 128)));

    QVERIFY(!control<QRadioButton>("单选框来源过滤")->isChecked());
    QVERIFY(control<QRadioButton>("单选框价格过滤")->isChecked());
    // Five source choices; the price combo's third item (index 2) is checked by text.
    QCOMPARE(control<QComboBox>("组合框来源")->count(), 5);
    QCOMPARE(control<QComboBox>("组合框价格")->itemText(2), text(GBK("非1元秒杀")));
    QVERIFY(control<QComboBox>("组合框来源")->isEditable());
    QVERIFY(control<QCheckBox>("提醒选择框")->isChecked());
    QVERIFY(control<QLabel>("标签秒杀统计")->text().isEmpty());
    auto *progress = control<QProgressBar>("进度条1");
    QCOMPARE(progress->minimum(), 0);
    QCOMPARE(progress->maximum(), 100);
    QCOMPARE(progress->value(), 0);

    // Status pane 0 holds a placeholder until the 500 ms clock first fires, which
    // clockShowsTheTimeAfterHalfASecond watches.
    QCOMPARE(window.paneText(0), text(GBK("系统时间")));
    QCOMPARE(window.paneText(1), QString("Version: 1.6 <20140606>"));
    QVERIFY(window.paneText(2).contains("Velmo"));
    auto *bar = control<QStatusBar>("状态条1");
    QCOMPARE(bar->height(), 20);
    QCOMPARE(bar->width(), window.width());
    auto *clock = control<QTimer>("时钟1");
    QCOMPARE(clock->interval(), 500);
    QVERIFY(clock->isActive());

    // The port reports the same starting states the widgets show: price filter on and both combos
    // at index 0.
    const WindowPort &port = window.port();
    QVERIFY(!port.sourceFilterChecked());
    QVERIFY(port.priceFilterChecked());
    QCOMPARE(port.sourceIndex(), 0);
    QCOMPARE(port.priceIndex(), 0);

    // The grid holds its blank header row alone.
    ItemGrid *grid = window.grid();
    // rowCount counts data rows only, so a table holding just its header row shows 0.
    QCOMPARE(grid->model()->rowCount(), 0);
    QCOMPARE(grid->verticalHeader()->defaultSectionSize(), 24);
    QCOMPARE(grid->columnWidth(1), 60);
}

void TestMainWindow::windowOpensCentredWithItsOuterSize()
{
    MainWindow &window = openWindow();
    // Frame geometry includes the window decorations and settles after show, hence the wait.
    QTRY_COMPARE(window.frameGeometry().size(), QSize(893, 619));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Integer centring: on a 768-pixel-high screen the top is (768 - 619) / 2 = 74.
    QCOMPARE(window.frameGeometry().top(), screen.top() + (screen.height() - 619) / 2);
    // The offscreen screen is narrower than the window; where it fits it is centred across too.
    if (screen.width() >= 893)
        QCOMPARE(window.frameGeometry().left(), screen.left() + (screen.width() - 893) / 2);
}

void TestMainWindow::clockShowsTheTimeAfterHalfASecond()
{
    MainWindow &window = openWindow();
    // The long timeout allows for a slow machine; the text only has to leave the placeholder once.
    QTRY_VERIFY_WITH_TIMEOUT(window.paneText(0) != text(GBK("系统时间")), 20000);
    // The clock text keeps the label and adds a full-width colon before the time.
    QVERIFY(window.paneText(0).startsWith(text(GBK("系统时间："))));
    QCOMPARE(window.paneText(1), QString("Version: 1.6 <20140606>"));
}

void TestMainWindow::radioButtonsFormOneGroup()
{
    MainWindow &window = openWindow();
    auto *source = control<QRadioButton>("单选框来源过滤");
    auto *price = control<QRadioButton>("单选框价格过滤");
    // The radios are auto-exclusive, so checking one unchecks the other, and the port follows each
    // click.
    QTest::mouseClick(source, Qt::LeftButton);
    QVERIFY(source->isChecked());
    QVERIFY(!price->isChecked());
    QVERIFY(window.port().sourceFilterChecked());
    QVERIFY(!window.port().priceFilterChecked());
    QTest::mouseClick(price, Qt::LeftButton);
    QVERIFY(!source->isChecked());
    QVERIFY(price->isChecked());
    QVERIFY(!window.port().sourceFilterChecked());
    QVERIFY(window.port().priceFilterChecked());
}

void TestMainWindow::comboIndexesFollowTheUser()
{
    MainWindow &window = openWindow();
    auto *source = control<QComboBox>("组合框来源");
    source->setCurrentIndex(3);
    QCOMPARE(window.port().sourceIndex(), 3);
    // Typing an item's text selects it; any other text selects nothing.
    source->lineEdit()->clear();
    // 天猫 matches the third source item, so the index becomes 2 even though the user typed it.
    typeText(source->lineEdit(), text(GBK("天猫")));
    QCOMPARE(window.port().sourceIndex(), 2);
    // keyClicks appends, giving 天猫x, which matches no item and yields -1.
    QTest::keyClicks(source->lineEdit(), "x");
    QCOMPARE(window.port().sourceIndex(), -1);
    // Picking the item that was selected before the typing selects it again.
    source->setCurrentIndex(2);
    // setCurrentIndex is a programmatic change. activated is the signal a user's pick sends,
    // emitted here by hand so the port sees a pick of item 2.
    emit source->activated(2);
    QCOMPARE(window.port().sourceIndex(), 2);
    control<QComboBox>("组合框价格")->setCurrentIndex(1);
    QCOMPARE(window.port().priceIndex(), 1);
}

void TestMainWindow::escapeClosesTheWindow_data()
{
    QTest::addColumn<QString>("focus");
    QTest::newRow("with the focus on a button") << QString::fromUtf8("按钮刷新");
    QTest::newRow("with the focus on the grid") << QString::fromUtf8("高级表格1");
    QTest::newRow("with the focus on an edit box") << QString::fromUtf8("编辑框秒杀价");
    QTest::newRow("with the focus on the check box") << QString::fromUtf8("提醒选择框");
}

void TestMainWindow::escapeClosesTheWindow()
{
    QFETCH(QString, focus);
    MainWindow &window = openWindow();
    auto *widget = window.findChild<QWidget *>(focus);
    widget->setFocus();
    // The key goes to the focused widget; Escape must close the window whatever kind of control
    // holds the focus.
    QTest::keyClick(widget, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
}

void TestMainWindow::escapeEndsACellEditInstead()
{
    MainWindow &window = openWindow();
    appendRows(window.itemTable(), 2);
    ItemGrid *grid = window.grid();
    QTRY_COMPARE(grid->model()->rowCount(), 2);
    const QModelIndex cell = grid->model()->index(0, 1);
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    // A delegate's editor is normally not an index widget, so the focus widget is taken when
    // indexWidget returns null.
    QWidget *editor = grid->indexWidget(cell) ? grid->indexWidget(cell) : QApplication::focusWidget();
    QVERIFY(qobject_cast<QLineEdit *>(editor));
    // The first Escape only cancels the edit. The second, sent to the grid itself, closes the
    // window.
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(window.isVisible());
    QTest::keyClick(grid, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
}

void TestMainWindow::headerClickPutsTheCursorOnTheFirstDataCell()
{
    MainWindow &window = openWindow();
    appendRows(window.itemTable(), 3);
    ItemGrid *grid = window.grid();
    QTRY_COMPARE(grid->model()->rowCount(), 3);
    QSignalSpy changed(grid, &ItemGrid::cursorChanged);
    QHeaderView *columns = grid->horizontalHeader();
    // A click 5 pixels into column 3's header section moves the cursor to row 0 of that column.
    QTest::mouseClick(columns->viewport(), Qt::LeftButton, {},
                      QPoint(columns->sectionViewportPosition(3) + 5, columns->height() / 2));
    QCOMPARE(grid->currentIndex(), grid->model()->index(0, 3));
    QHeaderView *rows = grid->verticalHeader();
    // A click on row 2's header lands on column 1, not column 0, of that row.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                      QPoint(rows->width() / 2, rows->sectionViewportPosition(2) + 5));
    QCOMPARE(grid->currentIndex(), grid->model()->index(2, 1));
    QCOMPARE(changed.count(), 2);
    // The table counts from its header row, so grid row 2 is table row 3.
    QCOMPARE(window.itemTable().cursorRow(), 3);
    // Header clicks select one cell, not a whole row or column.
    QCOMPARE(grid->selectionModel()->selectedIndexes().size(), 1);
}

void TestMainWindow::userEditIsWrittenToTheTable()
{
    MainWindow &window = openWindow();
    appendRows(window.itemTable(), 2);
    ItemGrid *grid = window.grid();
    QTRY_COMPARE(grid->model()->rowCount(), 2);
    // Grid row 1, column 5 is table row 2, column 5: rows shift by the header and columns do not.
    QVERIFY(grid->model()->setData(grid->model()->index(1, 5), text(GBK("库存很多"))));
    QCOMPARE(window.itemTable().getCell(2, 5), std::optional<QByteArray>(GBK("库存很多")));
    // Column 0 takes no edits.
    QVERIFY(!(grid->model()->flags(grid->model()->index(1, 0)) & Qt::ItemIsEditable));
}

// The control a focused widget belongs to: an editable combo box's line edit is its combo box.
QString focusedControl()
{
    // Walks up from the focus widget to the first named ancestor. A combo box's unnamed line edit
    // reports the combo's name; with no focus the result is empty.
    for (QWidget *widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (!widget->objectName().isEmpty())
            return widget->objectName();
    }
    return {};
}

void TestMainWindow::tabVisitsEveryControlInTurn()
{
    MainWindow &window = openWindow();
    appendRows(window.itemTable(), 3);
    ItemGrid *grid = window.grid();
    QTRY_COMPARE(grid->model()->rowCount(), 3);
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(1, 2));
    QSignalSpy changed(grid, &ItemGrid::cursorChanged);
    // The list ends where it began: Tab from the last control wraps back to the grid. 单选框价格过滤 is
    // absent because the radio pair is a single stop.
    const QStringList order = {
        "高级表格1",    "单选框来源过滤", "组合框来源",   "组合框价格",     "按钮过滤",       "按钮刷新库存",
        "编辑框秒杀价", "编辑框原价",     "编辑框总库存", "编辑框秒杀时间", "编辑框秒杀地址", "按钮刷新",
        "按钮查看物品", "按钮Link",       "按钮导出",     "按钮导出HTML",   "提醒选择框",     "高级表格1"};
    // The two radio buttons are one stop; the arrow keys move between them.
    QStringList visited = {focusedControl()};
    // The first entry was recorded before any key, so size minus one presses cover the round.
    for (int i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << focusedControl();
    }
    QCOMPARE(visited, order);
    // Tab leaves the grid instead of moving its cursor, so no cursor change fires and the current
    // cell is still (1, 2) after the round.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(grid->currentIndex(), grid->model()->index(1, 2));
}

QPalette darkPalette()
{
    // Dark window and base colours with light text, applied application-wide the way a dark
    // desktop theme would.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(35, 35, 35));
    dark.setColor(QPalette::AlternateBase, QColor(53, 53, 53));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, QColor(230, 230, 230));
    return dark;
}

// Pixels of the text colour in the middle of a box, away from its frame.
int darkPixelsInTheMiddle(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    // The middle half of the image: for a 132 by 20 edit that is x 33 to 98 and y 5 to 14.
    const QRect middle(image.width() / 4, image.height() / 4, image.width() / 2, image.height() / 2);
    int dark = 0;
    for (int y = middle.top(); y <= middle.bottom(); ++y) {
        for (int x = middle.left(); x <= middle.right(); ++x)
            dark += QColor(image.pixel(x, y)).lightness() < 100;
    }
    return dark;
}

void TestMainWindow::valuesStayReadableUnderADarkTheme_data()
{
    QTest::addColumn<bool>("darkAtStart");
    QTest::newRow("the desktop is dark when the window opens") << true;
    QTest::newRow("the desktop turns dark while the window is open") << false;
}

void TestMainWindow::valuesStayReadableUnderADarkTheme()
{
    QFETCH(bool, darkAtStart);
    // One row sets the palette before the window exists, the other after it is shown, so both the
    // startup path and the palette change path are covered.
    if (darkAtStart)
        QApplication::setPalette(darkPalette());
    MainWindow &window = openWindow();
    if (!darkAtStart)
        QApplication::setPalette(darkPalette());
    // A palette change reaches widgets through events, so the label's light text colour is waited
    // for.
    QTRY_COMPARE(control<QLabel>("标签1")->palette().color(QPalette::WindowText), QColor(230, 230, 230));
    for (const char *name :
         {"编辑框秒杀价", "编辑框原价", "编辑框总库存", "编辑框秒杀时间", "编辑框秒杀地址"}) {
        auto *edit = control<QLineEdit>(name);
        // A long run of digits fills the middle of the box, leaving dark pixels to count if the
        // text is drawn dark.
        edit->setText("8888888888888");
        // Value boxes keep a white base and dark text under the dark theme; the placeholder colour
        // must not be too light either.
        QCOMPARE(edit->palette().color(QPalette::Base), QColor(Qt::white));
        QVERIFY2(edit->palette().color(QPalette::Text).lightness() < 80, name);
        QVERIFY2(edit->palette().color(QPalette::PlaceholderText).lightness() < 200, name);
        // More than 20 dark pixels show the digits are actually painted readable, not just set in
        // the palette.
        QVERIFY2(darkPixelsInTheMiddle(edit) > 20, name);
    }

    appendRows(window.itemTable(), 2);
    ItemGrid *grid = window.grid();
    QTRY_COMPARE(grid->model()->rowCount(), 2);
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 1));
    // F2 opens the cell editor on the current cell, which must also keep a white base with dark
    // text.
    QTest::keyClick(grid, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->palette().color(QPalette::Base), QColor(Qt::white));
    QVERIFY(editor->palette().color(QPalette::Text).lightness() < 80);
}

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
