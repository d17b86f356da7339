// The grid's row menu on a real X server, driven through the X server's own input (xdotool): the
// Menu key, Shift+F10 and a right click open one menu each, from the grid or from a button, a
// right click moves the cursor first, an entry is chosen by the keyboard, and the watched row's
// mark is left in a screenshot in the build folder.
#include "collect/FeedTable.h"
#include "core/Gbk.h"
#include "maintain/RestockWatch.h"
#include "ui/CopiedTip.h"
#include "ui/ItemGrid.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

QMenu *openMenu()
{
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// Tells when the release of a key has been handled: X delivers events in order, so every event
// sent before it has been handled too.
class KeyReleaseSeen : public QObject
{
public:
    explicit KeyReleaseSeen(int key) : m_key(key) { qApp->installEventFilter(this); }
    bool seen() const { return m_seen; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent *>(event)->key() == m_key)
            m_seen = true;
        return false;
    }

private:
    const int m_key;
    bool m_seen = false;
};

} // namespace

class TestRowMenuXvfb : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void eachWayOpensOneMenuForItsRow_data();
    void eachWayOpensOneMenuForItsRow();
    void aRightClickMovesTheCursorSoPanelAndMenuShowOneRow();
    void aWatchedRowShowsItsMark();

private:
    // Chooses the entry `steps` down the next menu, once it is open, with the keyboard, as a user
    // does (the menu runs its own loop, so the choice is made from inside it).
    void chooseWhenOpen(int steps);

    FeedTable m_feeds;
    std::unique_ptr<MainWindow> m_window;
};

void TestRowMenuXvfb::init()
{
    m_window = std::make_unique<MainWindow>(m_feeds, MainWindow::Addresses{"http://127.0.0.1:9/", ""});
    ItemTable &table = m_window->itemTable();
    table.writeHeader();
    for (int i = 1; i <= 5; ++i) {
        table.insertRow("10:00", i);
        table.setCell(i, 1, GBK("商品") + QByteArray::number(i));
        table.setCell(i, 5, "0");
        table.setCell(i, 7, "https://item.example/" + QByteArray::number(i) + ".htm");
    }
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->activateWindow();
    QTRY_VERIFY(m_window->isActiveWindow());
    ItemGrid *grid = m_window->grid();
    QTRY_COMPARE(grid->model()->rowCount(), 5);
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 1));
    QTRY_VERIFY(grid->hasFocus());
}

void TestRowMenuXvfb::cleanup()
{
    if (QMenu *menu = openMenu())
        menu->close();
    m_window.reset();
}

void TestRowMenuXvfb::chooseWhenOpen(int steps)
{
    auto *poll = new QTimer(m_window.get());
    connect(poll, &QTimer::timeout, poll, [poll, steps] {
        if (!openMenu())
            return;
        poll->stop();
        poll->deleteLater();
        QGuiApplication::sync();
        xdotool({"key", "--repeat", QString::number(steps), "--delay", "30", "Down"});
        xdotool({"key", "Return"});
    });
    poll->start(10);
}

void TestRowMenuXvfb::eachWayOpensOneMenuForItsRow_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<bool>("fromButton");
    QTest::addColumn<int>("row");

    const QStringList menuKey{"key", "Menu"};
    const QStringList shiftF10{"key", "shift+F10"};
    QTest::newRow("the Menu key opens it for the cursor row") << menuKey << false << 0;
    QTest::newRow("Shift+F10 opens it for the cursor row") << shiftF10 << false << 0;
    QTest::newRow("the Menu key on a button opens it for the cursor row") << menuKey << true << 0;
    QTest::newRow("Shift+F10 on a button opens it for the cursor row") << shiftF10 << true << 0;
    QTest::newRow("a right click opens it for the row under the pointer")
        << QStringList{"click", "3"} << false << 2;
}

void TestRowMenuXvfb::eachWayOpensOneMenuForItsRow()
{
    QFETCH(QStringList, input);
    QFETCH(bool, fromButton);
    QFETCH(int, row);
    ItemGrid *grid = m_window->grid();
    // As after a message box: the focus is on a button.
    if (fromButton) {
        auto *button = m_window->findChild<QPushButton *>(QStringLiteral("按钮查看物品"));
        button->setFocus();
        QTRY_VERIFY(button->hasFocus());
    }
    const QPoint cell = grid->viewport()->mapToGlobal(grid->visualRect(grid->model()->index(2, 1)).center());
    QVERIFY(xdotool({"mousemove", QString::number(cell.x()), QString::number(cell.y())}));
    QGuiApplication::clipboard()->clear();

    chooseWhenOpen(2); // 复制商品链接
    QVERIFY(xdotool(input));
    QTRY_COMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("https://item.example/%1.htm").arg(row + 1));
    // A second menu would open before a key pressed after the input is handled; one that runs
    // its own loop is closed at once, so that the wait can end.
    bool secondMenu = false;
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&secondMenu] {
        if (QMenu *menu = openMenu()) {
            secondMenu = true;
            menu->close();
        }
    });
    closer.start(10);
    const KeyReleaseSeen shift(Qt::Key_Shift);
    QVERIFY(xdotool({"key", "Shift_L"}));
    QTRY_VERIFY(shift.seen());
    QCoreApplication::processEvents();
    QVERIFY(!secondMenu && !openMenu());
    QCOMPARE(grid->currentIndex().row(), row);
}

void TestRowMenuXvfb::aRightClickMovesTheCursorSoPanelAndMenuShowOneRow()
{
    ItemGrid *grid = m_window->grid();
    grid->setCurrentIndex(grid->model()->index(1, 1));
    const QPoint cell = grid->viewport()->mapToGlobal(grid->visualRect(grid->model()->index(3, 2)).center());
    QVERIFY(xdotool({"mousemove", QString::number(cell.x()), QString::number(cell.y())}));
    QGuiApplication::clipboard()->clear();

    // The cursor and the panel show the clicked row while the menu is open.
    int cursorInMenu = -1;
    QString panelInMenu;
    auto *poll = new QTimer(m_window.get());
    connect(poll, &QTimer::timeout, poll, [&, poll] {
        if (!openMenu())
            return;
        poll->stop();
        poll->deleteLater();
        cursorInMenu = grid->currentIndex().row();
        panelInMenu = m_window->findChild<QLineEdit *>(QStringLiteral("编辑框秒杀地址"))->text();
        QGuiApplication::sync();
        xdotool({"key", "--repeat", "3", "--delay", "30", "Down"}); // 复制此行
        xdotool({"key", "Return"});
    });
    poll->start(10);
    QVERIFY(xdotool({"click", "3"}));
    QTRY_VERIFY(QGuiApplication::clipboard()->text().endsWith(QStringLiteral("https://item.example/4.htm")));
    QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("10:00\t") +
                                                            gbkToUnicode(GBK("商品4"))));
    QCOMPARE(cursorInMenu, 3);
    QCOMPARE(panelInMenu, QStringLiteral("https://item.example/4.htm"));
    QCOMPARE(grid->currentIndex(), grid->model()->index(3, 2));
    QCOMPARE(m_window->itemTable().cursorRow(), 4);
    // The copy says so at the row, in a tip of its own window.
    auto *tip = grid->findChild<CopiedTip *>();
    QTRY_VERIFY(tip && tip->isVisible());
    QVERIFY(tip->isWindow());
    QCOMPARE(tip->text(), gbkToUnicode(GBK("已复制")));
    const QRect row = grid->visualRect(grid->model()->index(3, 2));
    QCOMPARE(tip->pos(), grid->viewport()->mapToGlobal(row.bottomLeft() + QPoint(0, 2)));
}

void TestRowMenuXvfb::aWatchedRowShowsItsMark()
{
    chooseWhenOpen(4); // 关注补货
    QVERIFY(xdotool({"key", "Menu"}));
    QTRY_VERIFY(m_window->shopperList().watchedAddresses().contains("https://item.example/1.htm"));
    const QString name = m_window->grid()->model()->index(0, 1).data().toString();
    QCOMPARE(name, QString(QChar(0x2605)) + ' ' + gbkToUnicode(GBK("商品1")));
    const QString shot = QCoreApplication::applicationDirPath() + "/rowmenu-watched.png";
    QCoreApplication::processEvents();
    QGuiApplication::sync();
    QVERIFY(m_window->screen()->grabWindow(m_window->winId()).save(shot));
    qInfo("screenshot: %s", qPrintable(shot));
}

QTEST_MAIN(TestRowMenuXvfb)
#include "test_rowmenu_xvfb.moc"
