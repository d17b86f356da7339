// The find bar on a real X server, driven through the X server's own input (xdotool): Ctrl+F
// opens it over the grid, typed text moves the cursor, Return goes on, Esc closes the bar and a
// second Esc the window. The open bar is left in a screenshot in the build folder.
#include "collect/FeedTable.h"
#include "core/Gbk.h"
#include "ui/FindBar.h"
#include "ui/ItemGrid.h"
#include "ui/ItemTableModel.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTest>

namespace {

bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

} // namespace

class TestFindBarXvfb : public QObject
{
    Q_OBJECT

private slots:
    void aShopperFindsRowsByTypingAndLeavesWithEsc();
};

void TestFindBarXvfb::aShopperFindsRowsByTypingAndLeavesWithEsc()
{
    FeedTable feeds;
    MainWindow window(feeds, MainWindow::Addresses{"http://127.0.0.1:9/", ""});
    ItemTable &table = window.itemTable();
    table.writeHeader();
    for (const char *name : {"蓝牙耳机", "ＡＢ１ 全面屏手机", "有线耳机", "ab1 数据线", "机械键盘"}) {
        const int row = table.rowCount();
        table.insertRow("10:00", row);
        table.setCell(row, 1, utf8ToGbk(name));
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QTRY_VERIFY(window.isActiveWindow());
    ItemGrid *grid = window.grid();
    QTRY_VERIFY(!grid->itemModel()->hasPendingChanges());
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(2, 1));
    QTRY_VERIFY(grid->hasFocus());
    FindBar *bar = window.findBar();
    auto *edit = bar->findChild<QLineEdit *>(QStringLiteral("查找编辑框"));

    QVERIFY(xdotool({"key", "ctrl+f"}));
    QTRY_VERIFY(edit->hasFocus());
    QVERIFY(xdotool({"type", "--delay", "30", "AB1"}));
    QTRY_COMPARE(edit->text(), QStringLiteral("AB1"));
    QCOMPARE(grid->currentIndex().row(), 3);
    QCOMPARE(bar->findChild<QLabel *>(QStringLiteral("查找结果"))->text(), gbkToUnicode(GBK("第 2/2 行")));
    const QString shot = QCoreApplication::applicationDirPath() + "/findbar-open.png";
    QCoreApplication::processEvents();
    QGuiApplication::sync();
    QVERIFY(window.screen()->grabWindow(window.winId()).save(shot));
    qInfo("screenshot: %s", qPrintable(shot));

    QVERIFY(xdotool({"key", "Return"}));
    QTRY_COMPARE(grid->currentIndex().row(), 1);
    QVERIFY(xdotool({"key", "shift+Return"}));
    QTRY_COMPARE(grid->currentIndex().row(), 3);
    QCOMPARE(window.itemTable().cursorRow(), 4);

    QVERIFY(xdotool({"key", "Escape"}));
    QTRY_VERIFY(!bar->isVisible());
    QTRY_VERIFY(grid->hasFocus());
    QVERIFY(window.isVisible());
    QVERIFY(xdotool({"key", "Escape"}));
    QTRY_VERIFY(!window.isVisible());
}

QTEST_MAIN(TestFindBarXvfb)
#include "test_findbar_xvfb.moc"
